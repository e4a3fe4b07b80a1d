// Signing and verifying a 50 MB document against poppler's pdfsig verifying the same file, in
// the same run. Signing is dominated by hashing: its speed is reported in MB/s.
//
//   build/bench/bench_sign_verify
//
// The document is generated (one page carrying 50 MB of incompressible image data) and the
// identity is made with the openssl program in a temporary folder.
#include "bench_pdf.h"
#include "core/signing/pades_sign.h"
#include "core/signing/signature_verify.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int RUNS = 3;

// Blocks until the program ends, for ten minutes at most; a crash or a non-zero exit code gives
// false.
bool run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(600000);
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  const QString key = dir.filePath("k.pem"), cert = dir.filePath("c.pem"),
                p12 = dir.filePath("id.p12");
  if (!run("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
                       cert, "-days", "2", "-subj", "/CN=Bench"}) ||
      !run("openssl", {"pkcs12", "-export", "-inkey", key, "-in", cert, "-out", p12, "-passout",
                       "pass:bench"})) {
    std::fprintf(stderr, "openssl is needed to make the identity\n");
    return 1;
  }
  QFile f(p12);
  f.open(QIODevice::ReadOnly);
  const QByteArray identity = f.readAll();
  const QByteArray doc = bench::noise_image_pdf(50 * 1024 * 1024);

  QByteArray signed_pdf;
  qint64 sign_ms = 1 << 30, verify_ms = 1 << 30, pdfsig_ms = 1 << 30;
  for (int i = 0; i < RUNS; ++i) {
    QElapsedTimer t;
    t.start();
    signed_pdf = sign_pdf(doc, identity, "bench");
    sign_ms = std::min(sign_ms, t.elapsed());
  }
  const QString path = dir.filePath("signed.pdf");
  QFile out(path);
  out.open(QIODevice::WriteOnly);
  out.write(signed_pdf);
  out.close();
  for (int i = 0; i < RUNS; ++i) {
    QElapsedTimer t;
    t.start();
    const QVariantList list = list_signatures(signed_pdf);
    verify_ms = std::min(verify_ms, t.elapsed());
    if (list.size() != 1 || !list[0].toMap().value("intact").toBool()) {
      std::fprintf(stderr, "our verification did not find the signature intact\n");
      return 1;
    }
    t.start();
    run("pdfsig", {path});
    pdfsig_ms = std::min(pdfsig_ms, t.elapsed());
  }
  const double mb = double(signed_pdf.size()) / (1024.0 * 1024.0);
  std::printf("document: %.1f MB\n", mb);
  std::printf("sign:   %lld ms (%.0f MB/s)\n", static_cast<long long>(sign_ms),
              sign_ms > 0 ? mb * 1000.0 / double(sign_ms) : 0.0);
  std::printf("verify: %lld ms, pdfsig: %lld ms, ratio %.2f (goal <= 1)\n",
              static_cast<long long>(verify_ms), static_cast<long long>(pdfsig_ms),
              pdfsig_ms > 0 ? double(verify_ms) / double(pdfsig_ms) : 0.0);
  return 0;
}
