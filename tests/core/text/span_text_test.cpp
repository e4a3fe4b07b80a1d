// The text of page spans is what the page shows: no marker characters of the text extraction.
#include "core/text/text_edit_pdfium.h"
#include "support/pdf_fixtures.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

TEST(SpanText, LineEndHyphensReadAsHyphens) {
  const QString root = fixtures::corpus_dir();
  const QString path = root + QStringLiteral("/text/latex-multicolumn.pdf");
  if (root.isEmpty() || !QFile::exists(path))
    GTEST_SKIP() << "shared corpus not present";
  const QByteArray pdf = fixtures::read_file(path);
  int hyphens = 0;
  for (const QVariant& v : text_edit::page_span_records(pdf, 0)) {
    const QString text = v.toMap().value("text").toString();
    for (const QChar c : text)
      EXPECT_FALSE(c.category() == QChar::Other_NotAssigned || c.category() == QChar::Other_Control)
          << "U+" << QString::number(c.unicode(), 16).toStdString() << " in " << text.toStdString();
    if (text.endsWith(QLatin1Char('-')))
      ++hyphens;
  }
  // The justified columns break words at their ends (LaTeX hyphenation).
  EXPECT_GE(hyphens, 5);
}
