#include "support/local_services.h"

#include "support/pdf_fixtures.h"
#include "support/required_tools.h"
#include "support/test_identities.h"

#include <QDir>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <stdexcept>

namespace fixtures {

namespace {

void openssl(const QStringList& args) {
  if (const QString missing = missing_program(QStringLiteral("openssl")); !missing.isEmpty())
    throw std::runtime_error(missing.toStdString());
  if (run_program(QStringLiteral("openssl"), args) != 0)
    throw std::runtime_error(("openssl failed: " + args.join(' ')).toStdString());
}

} // namespace

ThreadedHttpServer::ThreadedHttpServer(Handler handler) : handler_(std::move(handler)) {
  start();
  listening_.acquire(); // the port is known once the thread listens
}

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

void ThreadedHttpServer::run() {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost, 0);
  port_ = server.serverPort();
  listening_.release();
  if (!server.isListening())
    return;
  while (!isInterruptionRequested()) {
    if (!server.waitForNewConnection(50))
      continue;
    std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
    if (!socket)
      continue;
    QByteArray request;
    qsizetype head_end = -1;
    qsizetype length = 0;
    while (socket->state() == QAbstractSocket::ConnectedState || socket->bytesAvailable()) {
      if (!socket->bytesAvailable() && !socket->waitForReadyRead(2000))
        break;
      request += socket->readAll();
      if (head_end < 0 && (head_end = request.indexOf("\r\n\r\n")) >= 0) {
        for (const QByteArray& line : request.left(head_end).split('\n'))
          if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
      }
      if (head_end >= 0 && request.size() >= head_end + 4 + length)
        break;
    }
    if (head_end < 0)
      continue; // a probe, or a client that gave up
    {
      QMutexLocker lock(&mutex_);
      ++requests_;
    }
    const QList<QByteArray> first = request.left(request.indexOf("\r\n")).split(' ');
    const Answer answer = handler_(first.value(0), QString::fromLatin1(first.value(1)),
                                   request.mid(head_end + 4, length));
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\n";
    head += "Content-Type: " + answer.content_type + "\r\n";
    head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head + answer.body);
    socket->waitForBytesWritten(5000);
    socket->disconnectFromHost();
    if (socket->state() != QAbstractSocket::UnconnectedState)
      socket->waitForDisconnected(1000);
  }
}

LocalTsa::LocalTsa(const QString& dir) : dir_(dir) {
  const QDir d(dir);
  ca_ = d.filePath("tsa-ca.pem");
  cert_ = d.filePath("tsa.pem");
  key_ = d.filePath("tsa.key");
  config_ = d.filePath("tsa.cnf");
  const QString ca_key = d.filePath("tsa-ca.key");
  openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca_, "-days",
           "30", "-subj", "/CN=Morvena Test TSA CA/O=Morvena Test", "-addext",
           "basicConstraints=critical,CA:TRUE", "-addext",
           "keyUsage=critical,keyCertSign,cRLSign"});
  const QString csr = d.filePath("tsa.csr");
  openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", key_, "-out", csr, "-subj",
           "/CN=Morvena Test TSA/O=Morvena Test"});
  const QString ext = d.filePath("tsa.ext");
  write_file(ext, "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                  "extendedKeyUsage=critical,timeStamping\n");
  openssl({"x509", "-req", "-in", csr, "-CA", ca_, "-CAkey", ca_key, "-CAcreateserial", "-out",
           cert_, "-days", "30", "-extfile", ext});
  write_file(d.filePath("tsaserial"), "01\n");
  write_file(config_, ("[ tsa ]\ndefault_tsa = tsa_config1\n[ tsa_config1 ]\n"
                       "serial = " +
                       d.filePath("tsaserial") + "\nsigner_cert = " + cert_ +
                       "\nsigner_key = " + key_ + "\ncerts = " + ca_ +
                       "\nsigner_digest = sha256\ndefault_policy = 1.2.3.4.1\n"
                       "digests = sha256, sha384, sha512\naccuracy = secs:1\nordering = yes\n"
                       "tsa_name = yes\ness_cert_id_chain = no\ness_cert_id_alg = sha256\n")
                          .toUtf8());
  server_ = std::make_unique<ThreadedHttpServer>(
      [this](const QByteArray& method, const QString&, const QByteArray& body) {
        ThreadedHttpServer::Answer a;
        if (method != "POST") {
          a.status = 405;
          return a;
        }
        QTemporaryFile query(QDir(dir_).filePath("query-XXXXXX"));
        query.open();
        query.write(body);
        query.close();
        const QString reply = query.fileName() + ".tsr";
        if (run_program("openssl", {"ts", "-reply", "-config", config_, "-queryfile",
                                    query.fileName(), "-out", reply}) != 0) {
          a.status = 500;
          return a;
        }
        a.body = read_file(reply);
        QFile::remove(reply);
        if (tamper)
          a.body = tamper(a.body);
        a.content_type = "application/timestamp-reply";
        return a;
      });
}

} // namespace fixtures
