#include "support/local_services.h"

#include "support/pdf_fixtures.h"
#include "support/required_tools.h"
#include "support/test_identities.h"

#include <QDateTime>
#include <QDir>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <stdexcept>

namespace fixtures {

namespace {

// Used for set-up, where a failure throws and so ends the constructor that called it. The request
// handlers call run_program themselves and report failure as an HTTP status, because an exception
// must not leave the server's thread.
void openssl(const QStringList& args) {
  if (const QString missing = missing_program(QStringLiteral("openssl")); !missing.isEmpty())
    throw std::runtime_error(missing.toStdString());
  if (run_program(QStringLiteral("openssl"), args) != 0)
    throw std::runtime_error(("openssl failed: " + args.join(' ')).toStdString());
}

// The authority's answer to a query, made by openssl ts -reply with `config`.
QByteArray tsa_reply(const QString& dir, const QString& config, const QByteArray& query_der) {
  // The unique name keeps queries apart, and the reply's name is derived from it. Closing the file
  // writes the query out for openssl; the file itself goes when `query` leaves scope, whereas the
  // reply has to be removed by hand.
  QTemporaryFile query(QDir(dir).filePath("query-XXXXXX"));
  query.open();
  query.write(query_der);
  query.close();
  const QString reply = query.fileName() + ".tsr";
  if (run_program("openssl", {"ts", "-reply", "-config", config, "-queryfile", query.fileName(),
                              "-out", reply}) != 0)
    return {};
  const QByteArray out = read_file(reply);
  QFile::remove(reply);
  return out;
}

// Writes the configuration for openssl ts and the serial number file it names, and returns the
// configuration's path. `name` prefixes both files, so authorities with different names can share
// a folder without sharing a serial counter.
QString tsa_config(const QString& dir, const QString& name, const QString& cert, const QString& key,
                   const QString& chain) {
  const QDir d(dir);
  write_file(d.filePath(name + "serial"), "01\n");
  const QString config = d.filePath(name + ".cnf");
  write_file(config, ("[ tsa ]\ndefault_tsa = tsa_config1\n[ tsa_config1 ]\n"
                      "serial = " +
                      d.filePath(name + "serial") + "\nsigner_cert = " + cert +
                      "\nsigner_key = " + key + "\ncerts = " + chain +
                      "\nsigner_digest = sha256\ndefault_policy = 1.2.3.4.1\n"
                      "digests = sha256, sha384, sha512\naccuracy = secs:1\nordering = yes\n"
                      "tsa_name = yes\ness_cert_id_chain = no\ness_cert_id_alg = sha256\n")
                         .toUtf8());
  return config;
}

} // namespace

// The handler is stored before the thread starts, since run() may call it as soon as a client
// connects. Waiting here means that url() has its port once the constructor returns.
ThreadedHttpServer::ThreadedHttpServer(Handler handler) : handler_(std::move(handler)) {
  start();
  listening_.acquire(); // the port is known once the thread listens
}

// An idle thread notices the request within about 50 ms; a busy one finishes its current client
// first. wait() ensures that the handler is no longer running when the members are destroyed.
ThreadedHttpServer::~ThreadedHttpServer() {
  requestInterruption();
  wait();
}

QString ThreadedHttpServer::url(const QString& path) const {
  return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
}

int ThreadedHttpServer::requests() const {
  QMutexLocker lock(&mutex_);
  return requests_;
}

// Creates the server and its sockets inside the thread, as Qt ties them to the thread that made
// them, and uses the blocking waitFor calls in place of an event loop. Clients are served strictly
// one after another.
void ThreadedHttpServer::run() {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost, 0);
  port_ = server.serverPort();
  // Released even when listening failed, or the constructor would wait for ever; the port is then
  // 0.
  listening_.release();
  if (!server.isListening())
    return;
  while (!isInterruptionRequested()) {
    // The short timeout is what lets the loop check for interruption while no client comes.
    if (!server.waitForNewConnection(50))
      continue;
    std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
    if (!socket)
      continue;
    QByteArray request;
    qsizetype head_end = -1;
    qsizetype length = 0;
    // Bytes may still be buffered after the client has closed its side, so the loop goes on until
    // both the connection and the buffer are done. Two seconds of silence also end it.
    while (socket->state() == QAbstractSocket::ConnectedState || socket->bytesAvailable()) {
      if (!socket->bytesAvailable() && !socket->waitForReadyRead(2000))
        break;
      request += socket->readAll();
      // The head is parsed once, when its blank line arrives. The header name with its colon has
      // 15 characters, so "Content-Length: 5" leaves " 5", which trimmed gives 5. Without the
      // header the length stays 0 and the request ends with its head.
      if (head_end < 0 && (head_end = request.indexOf("\r\n\r\n")) >= 0) {
        for (const QByteArray& line : request.left(head_end).split('\n'))
          if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
      }
      // The 4 is the blank line's \r\n\r\n: with the head ending at 100 and a body of 5 bytes, the
      // request is complete at 109.
      if (head_end >= 0 && request.size() >= head_end + 4 + length)
        break;
    }
    if (head_end < 0)
      continue; // a probe, or a client that gave up
    {
      // Counted before the answer is sent, so a client that has its answer finds its request
      // included. The lock ends here and is not held while the handler runs.
      QMutexLocker lock(&mutex_);
      ++requests_;
    }
    // "POST /tsa HTTP/1.1" gives the method POST and the path /tsa; value() yields an empty string
    // where a part is absent.
    const QList<QByteArray> first = request.left(request.indexOf("\r\n")).split(' ');
    const Answer answer = handler_(first.value(0), QString::fromLatin1(first.value(1)),
                                   request.mid(head_end + 4, length));
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\n";
    head += "Content-Type: " + answer.content_type + "\r\n";
    // The length and the closed connection both tell the client where the body ends; a further
    // request needs a new connection.
    head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head + answer.body);
    socket->waitForBytesWritten(5000);
    socket->disconnectFromHost();
    // Qt does not allow waitForDisconnected on a socket that is already unconnected, which it can
    // be when all data has gone out.
    if (socket->state() != QAbstractSocket::UnconnectedState)
      socket->waitForDisconnected(1000);
  }
}

// Creates a self-signed CA, then a signer certificate issued by it, then the configuration naming
// both. The server starts last, so its handler finds the paths already set.
LocalTsa::LocalTsa(const QString& dir) : dir_(dir) {
  const QDir d(dir);
  ca_ = d.filePath("tsa-ca.pem");
  cert_ = d.filePath("tsa.pem");
  key_ = d.filePath("tsa.key");
  const QString ca_key = d.filePath("tsa-ca.key");
  openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca_, "-days",
           "30", "-subj", "/CN=Morvena Test TSA CA/O=Morvena Test", "-addext",
           "basicConstraints=critical,CA:TRUE", "-addext",
           "keyUsage=critical,keyCertSign,cRLSign"});
  const QString csr = d.filePath("tsa.csr");
  openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", key_, "-out", csr, "-subj",
           "/CN=Morvena Test TSA/O=Morvena Test"});
  // openssl ts accepts as signer only a certificate whose extended key usage is timeStamping and
  // marked critical.
  const QString ext = d.filePath("tsa.ext");
  write_file(ext, "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                  "extendedKeyUsage=critical,timeStamping\n");
  openssl({"x509", "-req", "-in", csr, "-CA", ca_, "-CAkey", ca_key, "-CAcreateserial", "-out",
           cert_, "-days", "30", "-extfile", ext});
  config_ = tsa_config(dir, "tsa", cert_, key_, ca_);
  server_ = std::make_unique<ThreadedHttpServer>(
      [this](const QByteArray& method, const QString&, const QByteArray& body) {
        ThreadedHttpServer::Answer a;
        if (method != "POST") {
          a.status = 405;
          return a;
        }
        a.body = tsa_reply(dir_, config_, body);
        if (a.body.isEmpty()) {
          a.status = 500;
          return a;
        }
        // Applied to a finished, valid reply, so a test can damage one in a chosen way. It runs on
        // the server's thread.
        if (tamper)
          a.body = tamper(a.body);
        a.content_type = "application/timestamp-reply";
        return a;
      });
}

} // namespace fixtures

namespace fixtures {

namespace {

// The time format of openssl's certificate database: UTC with a two-digit year, the time 14:07:09
// ending as 140709Z.
QString index_time(const QDateTime& t) {
  return t.toUTC().toString(QStringLiteral("yyMMddHHmmss")) + QLatin1Char('Z');
}

} // namespace

// Issues four certificates from one CA: two people, a time-stamping signer and an OCSP signer. It
// then writes the CA's database and makes a CRL from it. The handler relies on files and members
// set further down, so requests make sense only after construction.
LocalPki::LocalPki(const QString& dir) : dir_(dir) {
  const QDir d(dir);
  // The server first: its address goes into the certificates.
  server_ = std::make_unique<ThreadedHttpServer>(
      [this](const QByteArray& method, const QString& path, const QByteArray& body) {
        return answer(method, path, body);
      });
  const QString base = server_->url(QString());
  ca_ = d.filePath("pki-ca.pem");
  ca_key_ = d.filePath("pki-ca.key");
  openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key_, "-out", ca_,
           "-days", "60", "-subj", "/CN=Morvena LTV Root CA/O=Morvena Test", "-addext",
           "basicConstraints=critical,CA:TRUE", "-addext",
           "keyUsage=critical,keyCertSign,cRLSign"});
  // /ca.crt serves this DER copy, the form expected behind a caIssuers address.
  openssl({"x509", "-in", ca_, "-outform", "DER", "-out", d.filePath("pki-ca.der")});
  // Puts this server's addresses into a certificate, so a verifier finds the OCSP, CRL and issuer
  // services from the certificate alone.
  const QString services = "authorityInfoAccess=OCSP;URI:" + base + "/ocsp,caIssuers;URI:" + base +
                           "/ca.crt\ncrlDistributionPoints=URI:" + base + "/crl\n";
  // One certificate issued by the CA: its key, its certificate, its serial.
  auto issue = [&](const QString& name, const QString& cn, const QString& serial,
                   const QString& extensions) {
    const QString key = d.filePath(name + ".key"), cert = d.filePath(name + ".pem"),
                  csr = d.filePath(name + ".csr"), ext = d.filePath(name + ".ext");
    openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj",
             "/CN=" + cn + "/O=Morvena Test"});
    write_file(ext, extensions.toUtf8());
    // The serial is read as hexadecimal and must equal the one in the database below, since
    // openssl looks up a certificate's status by serial.
    openssl({"x509", "-req", "-in", csr, "-CA", ca_, "-CAkey", ca_key_, "-set_serial",
             "0x" + serial, "-out", cert, "-days", "30", "-sha256", "-extfile", ext});
    return std::pair{key, cert};
  };
  const QString person = "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,"
                         "nonRepudiation\n" +
                         services;
  auto identity = [&](const QString& name, const QString& cn, const QString& serial) {
    const auto [key, cert] = issue(name, cn, serial, person);
    TestIdentity id{d.filePath(name + ".p12"), QStringLiteral("ltv-pass"), cert, key, ca_};
    // Packs key, certificate and CA into one password-protected file, so the signing code gets the
    // whole chain from it.
    openssl({"pkcs12", "-export", "-inkey", key, "-in", cert, "-certfile", ca_, "-out", id.p12,
             "-passout", "pass:" + id.password});
    return id;
  };
  signer_ = identity("anna", "Anna Verdi", "1001");
  revoked_ = identity("rosa", "Rosa Revocata", "1002");
  const auto [tsa_key, tsa_cert] =
      issue("pki-tsa", "Morvena LTV TSA", "1003",
            "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
            "extendedKeyUsage=critical,timeStamping\n" +
                services);
  // Unlike the others, this certificate carries no service addresses. Its noCheck extension tells
  // verifiers not to ask for the responder's own revocation status, which would lead back to the
  // same responder.
  std::tie(ocsp_key_, ocsp_cert_) =
      issue("pki-ocsp", "Morvena LTV OCSP", "1004",
            "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
            "extendedKeyUsage=critical,OCSPSigning\nnoCheck=ignored\n");
  tsa_config_ = tsa_config(dir, "pki-tsa", tsa_cert, tsa_key, ca_);

  // The CA's database: every certificate valid but Rosa's, revoked yesterday.
  const QString expiry = index_time(QDateTime::currentDateTimeUtc().addDays(30));
  const QString revoked_at = index_time(QDateTime::currentDateTimeUtc().addDays(-1));
  index_ = d.filePath("index.txt");
  // Tab-separated columns: status, expiry, revocation time, serial, file name, subject. A valid
  // row leaves the revocation time empty, hence its two tabs in a row. A certificate issued above
  // needs a row here, or OCSP answers "unknown" for it.
  write_file(index_,
             ("V\t" + expiry + "\t\t1001\tunknown\t/CN=Anna Verdi/O=Morvena Test\n" + "R\t" +
              expiry + "\t" + revoked_at + "\t1002\tunknown\t/CN=Rosa Revocata/O=Morvena Test\n" +
              "V\t" + expiry + "\t\t1003\tunknown\t/CN=Morvena LTV TSA/O=Morvena Test\n" + "V\t" +
              expiry + "\t\t1004\tunknown\t/CN=Morvena LTV OCSP/O=Morvena Test\n")
                 .toUtf8());
  write_file(index_ + ".attr", "unique_subject = no\n");
  write_file(d.filePath("crlnumber"), "01\n");
  const QString ca_config = d.filePath("pki-ca.cnf");
  write_file(ca_config, ("[ ca ]\ndefault_ca = CA_default\n[ CA_default ]\ndatabase = " + index_ +
                         "\ncrlnumber = " + d.filePath("crlnumber") +
                         "\ndefault_md = sha256\ndefault_crl_days = 7\n")
                            .toUtf8());
  const QString crl_pem = d.filePath("pki.crl.pem");
  crl_der_ = d.filePath("pki.crl");
  // The CRL is made once, from the R rows as they stand now, while OCSP reads the database on each
  // request. A later change to the database would therefore show in OCSP but not in the CRL.
  openssl(
      {"ca", "-gencrl", "-config", ca_config, "-keyfile", ca_key_, "-cert", ca_, "-out", crl_pem});
  openssl({"crl", "-in", crl_pem, "-outform", "DER", "-out", crl_der_});
}

// Counts requests by path whatever their method or outcome, so refused ones are included; a path
// not asked for gives 0.
int LocalPki::hits(const QString& path) const {
  QMutexLocker lock(&mutex_);
  return hits_.value(path);
}

// While down, /ocsp and /crl answer 503; /tsa and /ca.crt go on working. The switch can be flipped
// between requests.
void LocalPki::set_revocation_down(bool down) {
  QMutexLocker lock(&mutex_);
  down_ = down;
}

// Runs on the server's thread. Each branch fills the body only on success, so the check at the end
// turns an empty body into an error status.
ThreadedHttpServer::Answer LocalPki::answer(const QByteArray& method, const QString& path,
                                            const QByteArray& body) {
  bool down = false;
  {
    // `down_` is copied under the lock, so one request sees a single value and the lock is free
    // while openssl runs.
    QMutexLocker lock(&mutex_);
    hits_[path] += 1;
    down = down_;
  }
  ThreadedHttpServer::Answer a;
  if (path == QLatin1String("/tsa") && method == "POST") {
    a.body = tsa_reply(dir_, tsa_config_, body);
    a.content_type = "application/timestamp-reply";
  } else if (path == QLatin1String("/ocsp") && method == "POST" && !down) {
    QTemporaryFile query(QDir(dir_).filePath("ocsp-XXXXXX"));
    query.open();
    query.write(body);
    query.close();
    const QString reply = query.fileName() + ".resp";
    // openssl acts as a responder without a network here: it reads the query from a file, looks
    // the serial up in the database and signs with the OCSP certificate.
    if (run_program("openssl",
                    {"ocsp", "-index", index_, "-CA", ca_, "-rsigner", ocsp_cert_, "-rkey",
                     ocsp_key_, "-reqin", query.fileName(), "-respout", reply, "-ndays", "1"}) == 0)
      a.body = read_file(reply);
    QFile::remove(reply);
    a.content_type = "application/ocsp-response";
  } else if (path == QLatin1String("/crl") && !down) {
    a.body = read_file(crl_der_);
    a.content_type = "application/pkix-crl";
  } else if (path == QLatin1String("/ca.crt")) {
    a.body = read_file(QDir(dir_).filePath("pki-ca.der"));
    a.content_type = "application/pkix-cert";
  }
  // Unknown paths, wrong methods and failed openssl runs all end here: 404 normally, 503 while
  // revocation is down.
  if (a.body.isEmpty())
    a.status = down ? 503 : 404;
  return a;
}

} // namespace fixtures
