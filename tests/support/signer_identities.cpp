/*
 * Builds a root, an intermediate and leaf certificates by running openssl step by step, with files
 * in one folder as the only state between the steps. The TestCa constructor must finish first,
 * because issue() signs with the intermediate's key and certificate that it leaves there. Each
 * leaf goes from a key and request, through `openssl ca` with a configuration of its own, to a
 * PKCS#12 file. A step that reports failure throws, which leaves the files made so far in the
 * folder.
 */
#include "support/signer_identities.h"

#include "support/pdf_fixtures.h"
#include "support/required_tools.h"

#include <QDir>
#include <stdexcept>

namespace fixtures {

namespace {

void openssl(const QStringList& args) {
  // Asked first so that a missing openssl is reported with its package; run_program alone would
  // only return -1.
  if (const QString missing = missing_program(QStringLiteral("openssl")); !missing.isEmpty())
    throw std::runtime_error(missing.toStdString());
  QByteArray ignored;
  if (run_program(QStringLiteral("openssl"), args, &ignored) != 0)
    throw std::runtime_error(("openssl failed: " + args.join(' ')).toStdString());
}

// A minimal configuration for `openssl ca`, which alone sets arbitrary validity dates.
QString ca_config(const QDir& d, const QString& stem) {
  // `openssl ca` needs an existing database and a serial file before it will sign. They are named
  // after the stem, so each leaf name gets its own set, and issuing the same name again starts
  // from an empty database.
  const QString db = d.filePath(stem + ".index");
  write_file(db, {});
  write_file(d.filePath(stem + ".serial"), "1000\n");
  QDir(d).mkpath(stem + "-certs");
  const QString config = d.filePath(stem + ".cnf");
  // With copy_extensions = none the leaf's extensions come from the -extfile alone, and the policy
  // insists on a common name while the organization may be absent.
  write_file(config, QStringLiteral("[ca]\ndefault_ca = test\n[test]\ndatabase = %1\n"
                                    "new_certs_dir = %2\nserial = %3\ndefault_md = sha256\n"
                                    "policy = any\nunique_subject = no\ncopy_extensions = none\n"
                                    "[any]\ncommonName = supplied\norganizationName = optional\n")
                         .arg(db, d.filePath(stem + "-certs"), d.filePath(stem + ".serial"))
                         .toUtf8());
  return config;
}

} // namespace

// The folder must already exist. The root is self-signed; the intermediate starts as a plain
// request, which the root then signs.
TestCa::TestCa(const QString& dir) : dir_(dir) {
  const QDir d(dir);
  openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", d.filePath("root.key"),
           "-out", d.filePath("root.pem"), "-days", "30", "-subj",
           "/CN=Morvena Test Root/O=Morvena Test", "-addext", "basicConstraints=critical,CA:TRUE",
           "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
  openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", d.filePath("intermediate.key"),
           "-out", d.filePath("intermediate.csr"), "-subj",
           "/CN=Morvena Test Intermediate/O=Morvena Test"});
  // `openssl x509 -req` does not take extensions from the request by default, so they are given in
  // a file. Without CA:TRUE and keyCertSign the intermediate could not act as the issuer of the
  // leaves.
  write_file(d.filePath("intermediate.ext"),
             "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n");
  openssl({"x509", "-req", "-in", d.filePath("intermediate.csr"), "-CA", d.filePath("root.pem"),
           "-CAkey", d.filePath("root.key"), "-CAcreateserial", "-out",
           d.filePath("intermediate.pem"), "-days", "30", "-extfile",
           d.filePath("intermediate.ext")});
}

QString TestCa::root_cert() const { return QDir(dir_).filePath("root.pem"); }
QString TestCa::intermediate_cert() const { return QDir(dir_).filePath("intermediate.pem"); }

// The name becomes both the file stem and the common name, so it must suit a file name and the
// -subj syntax, where "/" separates fields. It must not be "root" or "intermediate", whose key
// files would be overwritten, and repeating a name replaces the earlier leaf's files.
TestIdentity TestCa::issue(const LeafSpec& spec) const {
  const QDir d(dir_);
  TestIdentity id{d.filePath(spec.name + ".p12"), QStringLiteral("prova-123"),
                  d.filePath(spec.name + ".pem"), d.filePath(spec.name + ".key"),
                  intermediate_cert()};
  const QString csr = d.filePath(spec.name + ".csr");
  openssl({"req", "-newkey", "rsa:" + QString::number(spec.rsa_bits), "-nodes", "-keyout", id.key,
           "-out", csr, "-subj", "/CN=" + spec.name + "/O=Morvena Test"});
  const QString ext = d.filePath(spec.name + ".ext");
  // An empty key_usage leaves the extension out altogether, which is different from a certificate
  // that lists no suitable use.
  write_file(ext, ("basicConstraints=CA:FALSE\n" +
                   (spec.key_usage.isEmpty() ? QString() : "keyUsage=" + spec.key_usage + "\n"))
                      .toUtf8());
  // -batch signs without asking for confirmation, and -notext leaves the readable dump out of the
  // certificate file.
  QStringList args{"ca",
                   "-batch",
                   "-notext",
                   "-config",
                   ca_config(d, spec.name),
                   "-cert",
                   intermediate_cert(),
                   "-keyfile",
                   d.filePath("intermediate.key"),
                   "-in",
                   csr,
                   "-out",
                   id.cert,
                   "-extfile",
                   ext};
  // Without -startdate openssl uses the current time. An end must be given one way or the other,
  // because the configuration sets no default_days.
  if (!spec.not_before.isEmpty())
    args << "-startdate" << spec.not_before;
  if (!spec.not_after.isEmpty())
    args << "-enddate" << spec.not_after;
  else
    args << "-days"
         << "30";
  openssl(args);
  openssl({"pkcs12", "-export", "-inkey", id.key, "-in", id.cert, "-certfile", intermediate_cert(),
           "-out", id.p12, "-passout", "pass:" + id.password});
  return id;
}

} // namespace fixtures
