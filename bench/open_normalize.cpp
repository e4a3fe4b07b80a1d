// Benchmark of opening a PDF into the working copy (every page normalized) and writing it
// back with tobytes.
//
//   bench_open_normalize generate OUT.pdf [PAGES]   a PAGES-page test file (default 2000):
//       text and vector content, pages turned by 0/90/180/270 and with offset boxes so
//       that normalization rewrites most of them
//   bench_open_normalize run IN.pdf OUT.pdf         read IN, open and normalize, tobytes,
//       write OUT; prints the phase times and the peak resident memory
//
// bench/open_normalize.sh runs this against `qpdf IN OUT` on the same file.
#include "core/document/permissive_doc.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>
#include <sys/resource.h>

namespace {

int generate(const QString& out, int pages) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle font = pdf.makeIndirectObject(
      QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
  for (int i = 0; i < pages; ++i) {
    const int rotate = (i % 4) * 90;
    const int off = (i % 3 == 0) ? 0 : 20 * (i % 3);
    QString content;
    for (int line = 0; line < 40; ++line)
      content +=
          QStringLiteral("BT /F1 10 Tf %1 %2 Td (Pagina %3, riga %4: testo di prova) Tj ET\n")
              .arg(off + 40)
              .arg(off + 750 - line * 18)
              .arg(i + 1)
              .arg(line + 1);
    content += QStringLiteral("0.2 0.4 0.8 rg %1 %1 100 50 re f\n").arg(off + 50);
    QPDFObjectHandle page = QPDFObjectHandle::parse(
        QStringLiteral("<< /Type /Page /MediaBox [%1 %1 %2 %3] /Rotate %4 >>")
            .arg(off)
            .arg(off + 612)
            .arg(off + 792)
            .arg(rotate)
            .toStdString());
    QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
    fonts.replaceKey("/F1", font);
    QPDFObjectHandle res = QPDFObjectHandle::newDictionary();
    res.replaceKey("/Font", fonts);
    page.replaceKey("/Resources", res);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content.toStdString()));
    pdf.addPage(pdf.makeIndirectObject(page), false);
  }
  QPDFWriter w(pdf, out.toLocal8Bit().constData());
  w.setObjectStreamMode(qpdf_o_generate);
  w.write();
  return 0;
}

long peak_rss_kib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

int run(const QString& in, const QString& out) {
  QElapsedTimer t;
  t.start();
  QFile f(in);
  if (!f.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(in));
    return 1;
  }
  const QByteArray bytes = f.readAll();
  f.close();
  const qint64 read_ms = t.restart();
  PermissiveDoc doc(bytes);
  const qint64 open_ms = t.restart();
  const QByteArray written = doc.tobytes();
  const qint64 write_ms = t.restart();
  write_file_atomic(out, written);
  const qint64 save_ms = t.restart();
  std::printf("pages=%d read_ms=%lld open_normalize_ms=%lld tobytes_ms=%lld save_ms=%lld "
              "input_bytes=%lld output_bytes=%lld peak_rss_kib=%ld\n",
              doc.page_count(), read_ms, open_ms, write_ms, save_ms,
              static_cast<long long>(bytes.size()), static_cast<long long>(written.size()),
              peak_rss_kib());
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() >= 3 && args[1] == "generate")
    return generate(args[2], args.size() >= 4 ? args[3].toInt() : 2000);
  if (args.size() == 4 && args[1] == "run")
    return run(args[2], args[3]);
  std::fprintf(stderr, "usage: %s generate OUT.pdf [PAGES] | run IN.pdf OUT.pdf\n", argv[0]);
  return 2;
}
