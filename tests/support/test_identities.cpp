/*
 * Runs external programs for the tests and uses openssl to make two kinds of signing identity, one
 * self-signed and one issued by a small CA. run_program is the common base: pdfsig_report returns
 * its output as text, while the local openssl helper turns a non-zero result into an exception.
 * The identity functions write keys, certificates and a PKCS#12 file into the caller's folder, and
 * return the paths together with the password that opens the PKCS#12.
 */
#include "support/test_identities.h"

#include "support/pdf_fixtures.h"
#include "support/required_tools.h"

#include <QDir>
#include <QProcess>
#include <stdexcept>

namespace fixtures {

// The exit code is ignored on purpose of getting the text: the report comes back whatever pdfsig
// returned, and is empty if pdfsig did not start.
QString pdfsig_report(const QString& path) {
  QByteArray out;
  run_program(QStringLiteral("pdfsig"), {path}, &out);
  return QString::fromUtf8(out);
}

// Returns the program's exit code, or -1 when it does not start or crashes. If it does not start,
// *out is left untouched; standard error is not handed back.
int run_program(const QString& program, const QStringList& args, QByteArray* out,
                const QByteArray& input) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForStarted(10000))
    return -1;
  if (!input.isEmpty())
    p.write(input);
  // Closing the input lets a program that reads standard input see its end instead of waiting for
  // more.
  p.closeWriteChannel();
  p.waitForFinished(120000);
  if (out)
    *out = p.readAllStandardOutput();
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

namespace {
// Throws when openssl fails; when it is not installed, with the package to install.
void openssl(const QStringList& args) {
  if (const QString missing = missing_program(QStringLiteral("openssl")); !missing.isEmpty())
    throw std::runtime_error(missing.toStdString());
  QByteArray ignored;
  if (run_program(QStringLiteral("openssl"), args, &ignored) != 0)
    throw std::runtime_error(("openssl failed: " + args.join(' ')).toStdString());
}
} // namespace

// The file names are fixed, so a second call in the same folder replaces the first identity. The
// common name goes into -subj as it is, where a "/" would begin a new field. The ca path stays
// empty, as there is no issuer.
TestIdentity self_signed_identity(const QString& dir, const QString& common_name) {
  const QDir d(dir);
  TestIdentity id{d.filePath("self.p12"),
                  QStringLiteral("prova-123"),
                  d.filePath("self.pem"),
                  d.filePath("self.key"),
                  {}};
  openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", id.key, "-out", id.cert,
           "-days", "30", "-subj", "/CN=" + common_name + "/O=Morvena Test"});
  openssl({"pkcs12", "-export", "-inkey", id.key, "-in", id.cert, "-out", id.p12, "-passout",
           "pass:" + id.password});
  return id;
}

TestIdentity chained_identity(const QString& dir) {
  const QDir d(dir);
  TestIdentity id{d.filePath("chain.p12"), QStringLiteral("catena"), d.filePath("person.pem"),
                  d.filePath("person.key"), d.filePath("ca.pem")};
  const QString ca_key = d.filePath("ca.key");
  const QString ext = d.filePath("ca.ext");
  write_file(ext, "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n");
  // The CA must exist before the person's request can be signed; its key stays in the folder and
  // is not part of the returned identity.
  openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", id.ca,
           "-days", "30", "-subj", "/CN=Morvena Test CA/O=Morvena Test", "-addext",
           "basicConstraints=critical,CA:TRUE", "-addext",
           "keyUsage=critical,keyCertSign,cRLSign"});
  const QString csr = d.filePath("person.csr");
  openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", id.key, "-out", csr, "-subj",
           "/CN=Giulia Bianchi/O=Morvena Test"});
  const QString leaf_ext = d.filePath("leaf.ext");
  // Marks the person's certificate as an end certificate for signatures; it is passed at signing
  // time because the request carries no extensions.
  write_file(leaf_ext, "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,"
                       "nonRepudiation\n");
  openssl({"x509", "-req", "-in", csr, "-CA", id.ca, "-CAkey", ca_key, "-CAcreateserial", "-out",
           id.cert, "-days", "30", "-extfile", leaf_ext});
  // -certfile puts the CA's certificate into the PKCS#12 too, so a program that opens it gets the
  // whole chain.
  openssl({"pkcs12", "-export", "-inkey", id.key, "-in", id.cert, "-certfile", id.ca, "-out",
           id.p12, "-passout", "pass:" + id.password});
  return id;
}

} // namespace fixtures
