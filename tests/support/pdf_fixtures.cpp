/*
 * Makes small PDFs in memory with qpdf and gives tests their file access. Page specs are turned
 * into page dictionaries with a content stream each, then written to a byte array. The blank
 * variant only prepares empty specs for the same path. The remaining functions find the corpus
 * folder and read or write whole files, throwing on failure so that a test stops at the cause.
 */
#include "support/pdf_fixtures.h"

#include <QDir>
#include <QFile>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <stdexcept>

namespace fixtures {

QByteArray make_pdf(const QList<PageSpec>& pages) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFPageDocumentHelper dh(pdf);
  for (const PageSpec& spec : pages) {
    // The extra entries are substituted last, so a percent sign in them is never taken for a
    // placeholder.
    const QString dict = QStringLiteral("<< /Type /Page /MediaBox [0 0 %1 %2] /Resources << "
                                        "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont "
                                        "/Helvetica >> >> >> %3 >>")
                             .arg(spec.width)
                             .arg(spec.height)
                             .arg(spec.extra_entries);
    QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(dict.toStdString()));
    // The stream is set after parsing because a stream cannot be written inline in a dictionary;
    // it must be an indirect object.
    QPDFObjectHandle contents = QPDFObjectHandle::newStream(&pdf, spec.content.toStdString());
    page.replaceKey("/Contents", contents);
    // False appends the page at the end, which keeps the order of the specs.
    dh.addPage(QPDFPageObjectHelper(page), false);
  }
  QPDFWriter w(pdf);
  w.setOutputMemory();
  w.write();
  auto buf = w.getBufferSharedPointer();
  // Copies the bytes, since the writer's buffer goes away with `buf`.
  return QByteArray(reinterpret_cast<const char*>(buf->getBuffer()),
                    static_cast<qsizetype>(buf->getSize()));
}

QByteArray blank_pdf(double w, double h, int pages) {
  QList<PageSpec> specs;
  for (int i = 0; i < pages; ++i)
    specs.append(PageSpec{w, h, {}, {}});
  return make_pdf(specs);
}

QString corpus_dir() {
  // The corpus sits beside the checkout; MORVENA_CORPUS overrides (extra worktrees).
  QStringList candidates;
  if (!qEnvironmentVariableIsEmpty("MORVENA_CORPUS"))
    candidates << qEnvironmentVariable("MORVENA_CORPUS");
  candidates << QStringLiteral(MORVENA_SOURCE_DIR "/../shared/corpus")
             << QStringLiteral(MORVENA_SOURCE_DIR "/../../shared/corpus");
  // The first existing folder wins, so an override naming a missing folder falls through to the
  // usual places.
  for (const QString& dir : candidates)
    if (QDir(dir).exists())
      return QDir(dir).canonicalPath();
  return {};
}

QByteArray read_file(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw std::runtime_error("cannot read " + path.toStdString());
  return f.readAll();
}

void write_file(const QString& path, const QByteArray& data) {
  QFile f(path);
  // A short write counts as a failure, just like a file that cannot be opened.
  if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
    throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace fixtures
