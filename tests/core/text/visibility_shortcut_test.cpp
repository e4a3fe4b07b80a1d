// The visibility filter skips drawing pages where the drawing could only keep every row. The
// rows it gives must be exactly those of the full test, on pages built here and on the
// shared corpus.
#include "core/render/pdfium_lock.h"
#include "core/text/text_spans.h"
#include "support/pdf_fixtures.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

struct Filtered {
  QList<QVariantMap> rows;
  bool shortcut = false;
};

// The rows of page `index` after the filter, through the full test or the shortcut; each on
// a page loaded for it alone (the filter changes the page).
Filtered filtered(const PdfiumDocument& doc, int index, bool shortcut) {
  Filtered out;
  PageHandle page(FPDF_LoadPage(doc.get(), index));
  if (!page)
    return out;
  const double height = FPDF_GetPageHeightF(page.get());
  const QList<text_edit::Span> all = text_edit::page_spans_all(page.get(), height);
  out.shortcut = text_edit::spans_surely_visible(page.get(), all);
  for (const text_edit::Span& s :
       text_edit::drop_invisible(page.get(), height, all, nullptr, shortcut))
    out.rows.append(text_edit::page_span_record(s));
  return out;
}

// Pages that both ways give the same rows, and how many of them took the shortcut.
int compare_pages(const QByteArray& pdf, const QString& name) {
  pdfium_init();
  PdfiumGuard lock(PDFIUM_LOCK);
  PdfiumDocument doc(pdf);
  int shortcuts = 0;
  for (int p = 0; p < FPDF_GetPageCount(doc.get()); ++p) {
    const Filtered full = filtered(doc, p, false);
    const Filtered fast = filtered(doc, p, true);
    EXPECT_EQ(fast.rows, full.rows) << name.toStdString() << " page " << p + 1;
    shortcuts += fast.shortcut ? 1 : 0;
  }
  return shortcuts;
}

QString line(double y, const QString& text, const QString& before = {}, double size = 10) {
  return QStringLiteral("BT %4 /F1 %5 Tf 40 %1 Td (%2) Tj ET\n").arg(y).arg(text, before).arg(size);
}

} // namespace

TEST(VisibilityShortcut, TakenOnlyWhereNothingCanHideAndTheRowsAreTheSame) {
  const QString plain = line(350, "Prima riga di testo") + line(330, "Seconda riga");
  struct Case {
    const char* name;
    QString content;
    bool shortcut;
    QString entries = {}; // of the page dictionary
  };
  const QList<Case> cases{
      {"dark filled text", plain + line(310, "Blu scuro", "0 0 0.6 rg"), true},
      {"white text", plain + line(310, "Bianco", "1 g"), false},
      {"light grey text", plain + line(310, "Grigio", "0.7 g"), false},
      {"invisible mode", plain + line(310, "Nascosto", "3 Tr"), false},
      {"clipped", "q 0 0 10 10 re W n " + line(310, "Tagliato") + "Q\n" + plain, false},
      {"covered by a rectangle", plain + "1 g 30 320 200 40 re f\n", false},
      {"text half off the page", plain + "BT /F1 10 Tf 260 300 Td (Fuori pagina) Tj ET\n", false},
      {"tiny text", plain + line(310, "Minuscolo", {}, 4), false},
      {"one letter", plain + line(310, "x"), false},
      // PDFium's text page keeps one of two equal copies: one row, nothing to tell apart.
      {"two copies at one place", plain + line(350, "Prima riga di testo"), true},
      {"rows of two objects overlapping", plain + line(348, "Altra riga sopra"), false},
      {"rotated page", plain, false, "/Rotate 90"},
      {"crop box off the origin", plain, false, "/CropBox [20 20 300 400]"},
  };
  for (const Case& c : cases) {
    const QByteArray pdf = fixtures::make_pdf({{300, 400, c.content, c.entries}});
    EXPECT_EQ(compare_pages(pdf, c.name), c.shortcut ? 1 : 0) << c.name;
  }
}

TEST(VisibilityShortcut, CorpusRowsAreTheSameBothWays) {
  const QString root = fixtures::corpus_dir();
  if (root.isEmpty())
    GTEST_SKIP() << "shared corpus not present";
  int shortcuts = 0;
  for (const char* folder : {"text", "misc"}) {
    const QDir dir(root + QLatin1Char('/') + QLatin1String(folder));
    for (const QString& name : dir.entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
      shortcuts += compare_pages(fixtures::read_file(dir.filePath(name)), name);
  }
  EXPECT_GT(shortcuts, 0); // the shortcut is really exercised
}
