// Signing and verifying a 50 MB document against poppler's pdfsig verifying the same file, in
// the same run. Signing is dominated by hashing: its speed is reported in MB/s.
//
//   build/bench/bench_sign_verify
//
// The document is generated (one page carrying 50 MB of incompressible image data) and the
// identity is made with the openssl program in a temporary folder.
#include "core/signing/pades_sign.h"
#include "core/signing/signature_verify.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

namespace {

constexpr int RUNS = 3;

// Builds a one-page PDF around a raw RGB image. Rows are 4096 pixels wide at 3 bytes each, so
// 52428800 bytes give 4266 whole rows of 12288 bytes, and the last 8192 bytes are dropped.
QByteArray big_pdf(qsizetype bytes) {
  QByteArray noise(bytes, Qt::Uninitialized);
  // The fixed seed yields the same noise on each run, so timings are taken on identical input.
  QRandomGenerator rng(7);
  rng.fillRange(reinterpret_cast<quint32*>(noise.data()), bytes / 4);
  QPDF pdf;
  pdf.emptyPDF();
  const int side = 4096;
  const qsizetype rows = bytes / (side * 3);
  // The data is cut to whole rows because its length must equal width x height x 3 for the image
  // dictionary below.
  QPDFObjectHandle image =
      QPDFObjectHandle::newStream(&pdf, noise.left(rows * side * 3).toStdString());
  image.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  image.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
  image.getDict().replaceKey("/Width", QPDFObjectHandle::newInteger(side));
  image.getDict().replaceKey("/Height", QPDFObjectHandle::newInteger(rows));
  image.getDict().replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
  image.getDict().replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
  QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
      "<< /Type /Page /MediaBox [0 0 595 842] /Resources << /XObject << >> >> >>"));
  page.getKey("/Resources").getKey("/XObject").replaceKey("/Im0", image);
  // An image is painted in a unit square; the matrix stretches it over the full 595 x 842 page.
  page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, "q 595 0 0 842 0 0 cm /Im0 Do Q"));
  pdf.getRoot().getKey("/Pages").getKey("/Kids").appendItem(page);
  // The page is appended to /Kids directly, so /Count has to be set by hand to match.
  pdf.getRoot().getKey("/Pages").replaceKey("/Count", QPDFObjectHandle::newInteger(1));
  QPDFWriter w(pdf);
  w.setOutputMemory();
  // Streams stay uncompressed, so no time goes into deflating noise that would not shrink.
  w.setCompressStreams(false);
  w.write();
  auto buffer = w.getBufferSharedPointer();
  return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                    qsizetype(buffer->getSize()));
}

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
  // The second command bundles the key and certificate written by the first, so the order matters.
  // The export password must match the one given to sign_pdf.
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
  const QByteArray doc = big_pdf(50 * 1024 * 1024);

  QByteArray signed_pdf;
  // Starting far above a real timing lets std::min keep the fastest run.
  qint64 sign_ms = 1 << 30, verify_ms = 1 << 30, pdfsig_ms = 1 << 30;
  for (int i = 0; i < RUNS; ++i) {
    QElapsedTimer t;
    t.start();
    // Each run signs the unsigned document again, so signatures do not pile up and the check below
    // can expect exactly one.
    signed_pdf = sign_pdf(doc, identity, "bench");
    sign_ms = std::min(sign_ms, t.elapsed());
  }
  const QString path = dir.filePath("signed.pdf");
  QFile out(path);
  out.open(QIODevice::WriteOnly);
  out.write(signed_pdf);
  // Closing flushes the data, so pdfsig reads a complete file.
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
    // This time includes starting the process and reading the file, while our verification works
    // on bytes in memory.
    run("pdfsig", {path});
    pdfsig_ms = std::min(pdfsig_ms, t.elapsed());
  }
  const double mb = double(signed_pdf.size()) / (1024.0 * 1024.0);
  std::printf("document: %.1f MB\n", mb);
  // Times are whole milliseconds, so zero is guarded before dividing; 50 MB in 200 ms gives 250
  // MB/s.
  std::printf("sign:   %lld ms (%.0f MB/s)\n", static_cast<long long>(sign_ms),
              sign_ms > 0 ? mb * 1000.0 / double(sign_ms) : 0.0);
  std::printf("verify: %lld ms, pdfsig: %lld ms, ratio %.2f (goal <= 1)\n",
              static_cast<long long>(verify_ms), static_cast<long long>(pdfsig_ms),
              pdfsig_ms > 0 ? double(verify_ms) / double(pdfsig_ms) : 0.0);
  return 0;
}
