// Shared by the export tests: a document model over a fixture, the bake run in memory, and
// the poppler and qpdf tools run on its result.
#pragma once

#include "core/document/document.h"
#include "core/export/bake.h"
#include "core/project/asset_map.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

namespace baketest {

// A document of `pages` blank pages of w × h points.
inline std::unique_ptr<PdfDocument> blank_doc(int pages = 1, double w = 300, double h = 200) {
  auto doc = std::make_unique<PdfDocument>();
  doc->open_bytes(fixtures::blank_pdf(w, h, pages));
  return doc;
}

inline QVariantList list(std::initializer_list<double> v) {
  QVariantList out;
  for (double d : v)
    out.append(d);
  return out;
}

inline QVariantMap textbox(QVariantList rect, const QString& text, double size = 12,
                           const QString& font = QStringLiteral("Arial")) {
  return {{"type", "textbox"}, {"rect", rect}, {"text", text},
          {"font", font},      {"size", size}, {"color", list({0, 0, 0})}};
}

struct Tool {
  bool found = false;
  int code = -1;
  QString out;
};

// Runs a tool with the arguments; "{}" stands for a temporary file holding `pdf`.
inline Tool run_on(const QString& program, QStringList args, const QByteArray& pdf) {
  Tool t;
  const QString exe = QStandardPaths::findExecutable(program);
  if (const QString missing = fixtures::missing_program(program);
      exe.isEmpty() || !missing.isEmpty()) {
    ADD_FAILURE() << missing.toStdString();
    return t;
  }
  t.found = true;
  QTemporaryDir dir;
  const QString path = dir.filePath("x.pdf");
  fixtures::write_file(path, pdf);
  for (QString& a : args)
    if (a == "{}")
      a = path;
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(exe, args);
  p.waitForFinished(120000);
  t.code = p.exitCode();
  t.out = QString::fromUtf8(p.readAll());
  return t;
}

// pdftotext of the page (1-based), raw order; a null string (and a failed test) without poppler.
inline QString page_text(const QByteArray& pdf, int page = 1) {
  return run_on("pdftotext",
                {"-f", QString::number(page), "-l", QString::number(page), "-raw", "-enc", "UTF-8",
                 "{}", "-"},
                pdf)
      .out;
}

} // namespace baketest
