// A rewrite of several lines in the page's own font goes where the old operator was, when
// nothing below has to make room: every other byte of the page stays, so poppler and PDFium
// draw everything outside the new lines exactly as before, and pdftotext reads the lines.
#include "core/document/document.h"
#include "core/document/qpdf_io.h"
#include "core/text/text_edit.h"
#include "text_edit_checks.h"

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

using namespace text_edit_checks;

namespace {

// The page's content streams, joined.
QByteArray content_of(const QByteArray& pdf) {
  const std::unique_ptr<QPDF> q = open_qpdf(pdf, {});
  QByteArray out;
  for (QPDFObjectHandle s : QPDFPageObjectHelper(q->getAllPages().at(0)).getPageContents()) {
    const std::shared_ptr<Buffer> data = s.getStreamData(qpdf_dl_generalized);
    out += QByteArray(reinterpret_cast<const char*>(data->getBuffer()), qsizetype(data->getSize()));
  }
  return out;
}

} // namespace

TEST(LinesInPlace, FurtherLinesGoInPlaceWhenNothingBelowMoves) {
  const QByteArray pdf =
      subset_pdf({{40, 350, "Hello big world"}, {200, 330, "Beside"}, {40, 150, "Far below"}});
  PdfDocument doc;
  doc.open_bytes(pdf);
  const auto span = text_edit::find_span_at(doc, 0, 45, 46);
  ASSERT_TRUE(span);
  const text_edit::SpanEditResult done =
      text_edit::apply_span_edit(doc, 0, *span, QStringLiteral("Hello world\n\nbig old word"));
  EXPECT_TRUE(done.used_original);
  EXPECT_FALSE(done.shifted);
  const QByteArray out = doc.tobytes();
  EXPECT_EQ(qpdf_check(out), 0);
  // The text beside comes where poppler's reading order puts it; the words are these.
  QStringList words = poppler_words(out);
  words.sort();
  QStringList want{"Hello", "world", "Beside", "big", "old", "word", "Far", "below"};
  want.sort();
  EXPECT_EQ(words, want);
  // Every line of the content but the rewritten operator's is as it was.
  const QByteArray before = content_of(pdf), after = content_of(out);
  QList<QByteArray> gone;
  for (const QByteArray& line : before.split('\n'))
    if (!after.contains(line))
      gone.append(line);
  EXPECT_EQ(gone.size(), 1) << before.toStdString() << "\n--\n" << after.toStdString();
  // The new lines' box: the old line's top to the third line's bottom, the old line's width.
  const QRectF lines(35, 35, 130, 45);
  for (const auto& render : {&pdfium_page, &poppler_page}) {
    const int page = render == &pdfium_page ? 0 : 1;
    const QImage a = render(pdf, page), b = render(out, page);
    EXPECT_EQ(differing_outside(a, b, {lines}), 0.0);
    EXPECT_GT(differing_outside(a.copy(lines.toAlignedRect()), b.copy(lines.toAlignedRect()), {}),
              0.005);
  }
}

TEST(LinesInPlace, ContentBelowThatMustMoveStillMoves) {
  const QByteArray pdf = subset_pdf({{40, 350, "Hello big world"}, {40, 336, "Right below"}});
  PdfDocument doc;
  doc.open_bytes(pdf);
  const auto span = text_edit::find_span_at(doc, 0, 45, 46);
  ASSERT_TRUE(span);
  const text_edit::SpanEditResult done =
      text_edit::apply_span_edit(doc, 0, *span, QStringLiteral("Hello\nbig world"));
  EXPECT_TRUE(done.shifted);
  EXPECT_EQ(poppler_words(doc.tobytes()), (QStringList{"Hello", "big", "world", "Right", "below"}));
}
