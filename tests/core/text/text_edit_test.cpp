// Spans of a page and their rewrite in place, on PDFs built here: Helvetica text drawn with
// known operators, and text in an embedded TrueType subset made by our own canvas. Results
// are read back with poppler and qpdf as well as with PDFium.
#include "core/document/document.h"
#include "core/document/qpdf_io.h"
#include "core/fonts/font_catalogue.h"
#include "core/platform/errors.h"
#include "core/text/block_rewrite.h"
#include "core/text/embedded_font.h"
#include "core/text/text_edit.h"
#include "core/text/text_edit_pdfium.h"
#include "support/pdf_fixtures.h"
#include "text_edit_checks.h"

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <set>

using namespace text_edit_checks;

namespace {

// Draws one text object with its baseline starting at (x, y) in PDF space. `before` goes in right
// after BT, so line_at(50, 350, "Via Roma", "0 0 1 rg") gives "BT 0 0 1 rg /F1 12 Tf 50 350 Td
// (Via Roma) Tj ET". A colour or render mode set that way outlasts ET, so callers wrap the line in
// q ... Q when later text must not inherit it. The text is written unescaped and must hold no
// unbalanced parenthesis.
QString line_at(double x, double y, const QString& text, const QString& before = {}) {
  return QStringLiteral("BT %4 /F1 12 Tf %1 %2 Td (%3) Tj ET\n").arg(x).arg(y).arg(text, before);
}

// With the default height of 400, a baseline at PDF y lies at 400 − y from the top. The lookups
// below aim about 4 points above a baseline: text at y = 350 has its baseline at 50 and is hit at
// 46.
QByteArray one_page(const QString& content, double w = 300, double h = 400) {
  return fixtures::make_pdf({{w, h, content}});
}

QStringList span_texts(const QVariantList& spans) {
  QStringList out;
  for (const QVariant& s : spans)
    out.append(s.toMap().value(QStringLiteral("text")).toString());
  return out;
}

// Reads the box as left, top, right, bottom in top-left page space. The four entries are indexed
// without a check, so the record must not be empty.
QRectF bbox_of(const QVariantMap& span) {
  const QVariantList b = span.value(QStringLiteral("bbox")).toList();
  return QRectF(QPointF(b[0].toDouble(), b[1].toDouble()),
                QPointF(b[2].toDouble(), b[3].toDouble()));
}

// The span record of the row whose text is `text`.
QVariantMap span_named(const QByteArray& pdf, const QString& text) {
  // The first row with exactly this text wins, so callers give each line of a page its own text.
  for (const QVariant& s : text_edit::page_span_records(pdf, 0))
    if (s.toMap().value(QStringLiteral("text")).toString() == text)
      return s.toMap();
  // An empty map stands for "no such row"; reading a value from it gives 0 or an empty string,
  // which makes the caller's expectation fail.
  return {};
}

} // namespace

TEST(TextSpans, RecordsCarryTextBoxFontSizeColourAndBaseline) {
  const QByteArray pdf = one_page(line_at(50, 350, QStringLiteral("Via Roma"), "0 0 1 rg") +
                                  line_at(50, 320, QStringLiteral("Milano")));
  const QVariantList spans = text_edit::page_span_records(pdf, 0);
  // An ASSERT, because the next lines index into the list.
  ASSERT_EQ(span_texts(spans), (QStringList{"Via Roma", "Milano"}));
  const QVariantMap via = spans[0].toMap();
  EXPECT_DOUBLE_EQ(via.value("size").toDouble(), 12.0);
  EXPECT_EQ(via.value("rawfont").toString(), QStringLiteral("Helvetica"));
  EXPECT_EQ(via.value("font").toString(), text_edit::resolve_font_key("Helvetica"));
  EXPECT_EQ(via.value("color").toList(), (QVariantList{0.0, 0.0, 1.0}));
  EXPECT_DOUBLE_EQ(via.value("baseline").toDouble(), 50.0); // 400 − 350, top-left
  // The object's origin stays in PDF space with y upwards (350), while the baseline above is
  // measured from the top (50).
  EXPECT_EQ(via.value("obj_origin").toList(), (QVariantList{50.0, 350.0}));
  const QRectF box = bbox_of(via);
  EXPECT_NEAR(box.left(), 50, 1.5);
  // The box has to straddle the baseline: it starts above 50 and ends within 3.5 points of it.
  EXPECT_LT(box.top(), 50);
  EXPECT_NEAR(box.bottom(), 50, 3.5);
  // The record of a lookup has the same text and a two-number baseline.
  const auto hit = text_edit::find_span_at(pdf, 0, box.center().x(), box.center().y());
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->value("text").toString(), QStringLiteral("Via Roma"));
  EXPECT_EQ(hit->value("baseline").toList(), (QVariantList{50.0, 50.0}));
  // Exactly on the edge of a character's loose box still hits.
  EXPECT_TRUE(text_edit::find_span_at(pdf, 0, box.left(), 45));
  EXPECT_FALSE(text_edit::find_span_at(pdf, 0, 250, 200));
  EXPECT_FALSE(text_edit::find_span_at(pdf, 3, 60, 45)); // no such page
}

TEST(TextSpans, InvisibleTextIsNeitherListedNorHit) {
  struct Case {
    const char* name;
    QString content;
  };
  const QString hidden = QStringLiteral("Hidden");
  // Each case hides the same line in another way: through its render mode, its colour, a white
  // rectangle drawn later (x 40 to 160, y 340 to 370, around the baseline at 350), or a clip to
  // the bottom-left corner. The q ... Q pairs keep that state away from the line appended after
  // it.
  const Case cases[] = {
      {"render mode 3", "q " + line_at(50, 350, hidden, "3 Tr") + "Q\n"},
      {"white on white", "q " + line_at(50, 350, hidden, "1 1 1 rg") + "Q\n"},
      {"painted over", line_at(50, 350, hidden) + "q 1 1 1 rg 40 340 120 30 re f Q\n"},
      {"clipped away", "q 0 0 10 10 re W n " + line_at(50, 350, hidden) + "Q\n"},
  };
  for (const Case& c : cases) {
    // The visible line comes last and lies 150 points lower, out of reach of the rectangle, so a
    // filter that dropped the whole page would fail too.
    const QByteArray pdf = one_page(c.content + line_at(50, 200, QStringLiteral("Seen")));
    EXPECT_EQ(span_texts(text_edit::page_span_records(pdf, 0)), QStringList{"Seen"}) << c.name;
    EXPECT_FALSE(text_edit::find_span_at(pdf, 0, 60, 46)) << c.name;
  }
  // Two copies at the same place, one clipped away: the click finds the visible one.
  const QByteArray pdf = one_page("q 0 0 10 10 re W n " + line_at(50, 350, "Twice") + "Q\n" +
                                  line_at(50, 350, "Twice"));
  ASSERT_EQ(span_texts(text_edit::page_span_records(pdf, 0)), QStringList{"Twice"});
  const auto hit = text_edit::find_span_at(pdf, 0, 60, 46);
  EXPECT_TRUE(hit);
}

TEST(TextSpans, FontKeysFromStoredNames) {
  // The expected keys are built with font_variant rather than spelled out, so the cases check the
  // family and the bold and italic flags read from a stored name. A subset prefix such as
  // "ABCDEF+" is ignored, Helvetica maps to Arial, and an empty name gives the default font.
  const QString def = DEFAULT_FONT();
  const struct {
    const char* stored;
    QString key;
  } cases[] = {
      {"ABCDEF+Inter-Bold", font_variant(def, true, false)},
      {"Times-Italic", font_variant("Times New Roman", false, true)},
      {"SansSerif", font_variant("Times New Roman", false, false)},
      {"QWERTY+CourierNewPS-BoldItalicMT", font_variant("Courier New", true, true)},
      {"Helvetica-Oblique", font_variant("Arial", false, true)},
      {"", def},
  };
  for (const auto& c : cases)
    EXPECT_EQ(text_edit::resolve_font_key(c.stored), c.key) << c.stored;
}

TEST(TextEdit, EmbeddedSubsetKeptWhenItCanDrawTheTextElseCatalogueFont) {
  // Both lines share one subset, so the drawable characters are those of the two together: the "h"
  // comes only from "Other". "bold world" is covered, while "help" and "help world" fail on the
  // "p" alone.
  const QByteArray pdf = subset_pdf({{40, 350, "Hello big world i"}, {40, 300, "Other line"}});
  PdfDocument doc;
  doc.open_bytes(pdf);
  const auto span = text_edit::find_span_at(doc, 0, 50, 46);
  ASSERT_TRUE(span);
  ASSERT_EQ(span->value("text").toString(), QStringLiteral("Hello big world i"));
  const QString raw = span->value("rawfont").toString();
  // The plus sign shows that the stored name carries a subset prefix, so the embedded font is the
  // one being looked up.
  ASSERT_TRUE(raw.contains('+')) << raw.toStdString();
  const auto fonts = text_edit::embedded_fonts_for(doc, {raw});
  ASSERT_EQ(fonts.size(), 1);
  EXPECT_TRUE(text_edit::subset_covers(fonts.begin().value(), "bold world"));
  EXPECT_FALSE(text_edit::subset_covers(fonts.begin().value(), "help"));

  struct Case {
    QString text;
    bool embedded;
  };
  for (const Case& c : {Case{"bold world", true}, Case{"help world", false}}) {
    // Each case edits a fresh copy of the same bytes. The span found in `doc` describes them too,
    // since the record is plain data about the page and not tied to one open document.
    PdfDocument edit;
    edit.open_bytes(pdf);
    const int generation = edit.generation();
    const QString id = edit.page(0).id;
    const auto result = text_edit::apply_span_edit(edit, 0, *span, c.text);
    EXPECT_EQ(result.used_original, c.embedded) << c.text.toStdString();
    // The result names a font only when the catalogue had to supply one.
    EXPECT_EQ(result.font.isEmpty(), c.embedded);
    EXPECT_GT(edit.generation(), generation);
    EXPECT_EQ(edit.page(0).id, id); // the page keeps its model
    const QByteArray out = edit.tobytes();
    EXPECT_EQ(qpdf_check(out), 0);
    // The new words where the old ones were, every other word unchanged.
    const QStringList expected = c.text.split(' ') + QStringList{"Other", "line"};
    EXPECT_EQ(poppler_words(out), expected);
    // Nothing changes outside the span's box, in either renderer.
    const QList<QRectF> box{bbox_of(*span).united(QRectF(40, 40, 200, 14))};
    // On a 300 x 400 page at 1 px/pt there are 120000 pixels, so 0.005 lets about 600 of them
    // differ.
    EXPECT_LE(differing_outside(pdfium_page(pdf), pdfium_page(out), box), 0.005);
    EXPECT_LE(differing_outside(poppler_page(pdf), poppler_page(out), box), 0.005);
  }
}

TEST(TextEdit, LinesBlankLinesAndEmptyText) {
  // Seen from the top, the baselines are 50 for "Title", 64 for "Below" and 20 for "Above". The
  // two neighbours tell apart text that must move down from text that must stay.
  const QByteArray pdf =
      one_page(line_at(50, 350, "Title") + line_at(50, 336, "Below") + line_at(200, 380, "Above"));
  const QVariantMap title = span_named(pdf, "Title");
  const double below_before = span_named(pdf, "Below").value("baseline").toDouble();
  struct Case {
    QString text;
    QStringList rows; // texts of the rewritten rows, in order
    double shift;     // of the text below
  };
  // Lines are set 1.2 times the size apart, 14.4 points at size 12. A blank line between two
  // others takes its own step (2 x 14.4 = 28.8) but gives no row. Trailing blank lines are
  // dropped, and text of white space only removes the span without moving the rest.
  const Case cases[] = {
      {"One\nTwo", {"One", "Two"}, 14.4},
      {"One\n\nThree", {"One", "Three"}, 28.8},
      {"One\n \n", {"One"}, 0},
      {"", {}, 0},
      {"  ", {}, 0},
  };
  for (const Case& c : cases) {
    // replace_span returns new bytes and `pdf` stays as it was, so each case starts from the same
    // page and the same record.
    const auto done = text_edit::replace_span(pdf, 0, title, c.text);
    const QVariantList spans = text_edit::page_span_records(done.bytes, 0);
    QStringList rows;
    double previous = 0;
    for (const QVariant& v : spans) {
      const QVariantMap s = v.toMap();
      const QString t = s.value("text").toString();
      if (t == "Below") {
        // With "One\nTwo" the new second row lands at 64.4, almost on the old baseline of "Below",
        // which must therefore go from 64 to 78.4.
        EXPECT_NEAR(s.value("baseline").toDouble(), below_before + c.shift, 0.05)
            << t.toStdString();
      } else if (t == "Above") {
        EXPECT_NEAR(s.value("baseline").toDouble(), 20, 0.05); // nothing above moves
      } else {
        rows.append(t);
        const double baseline = s.value("baseline").toDouble();
        // The first row keeps the baseline of the replaced text. Each later one is measured from
        // the row before it, so "Three" is expected two steps down because of the blank line
        // between.
        EXPECT_NEAR(baseline, rows.size() == 1 ? 50.0 : previous + (t == "Three" ? 28.8 : 14.4),
                    0.05);
        previous = baseline;
      }
    }
    EXPECT_EQ(rows, c.rows) << c.text.toStdString();
    EXPECT_EQ(done.shifted, c.shift > 0);
    EXPECT_EQ(qpdf_check(done.bytes), 0);
  }
}

TEST(TextEdit, RotatedTextStaysRotatedAndScaledTextKeepsItsSize) {
  // The first matrix turns the text a quarter turn so that it runs up the page from (200, 100). In
  // the second the font size is 1 and the matrix scales by 12, so the size must be read from both
  // together, not from Tf alone.
  const QByteArray pdf = one_page("BT /F1 12 Tf 0 1 -1 0 200 100 Tm (Rotated) Tj ET\n"
                                  "BT /F1 1 Tf 12 0 0 12 50 350 Tm (Scaled) Tj ET\n");
  const QVariantMap rotated = span_named(pdf, "Rotated");
  const QVariantMap scaled = span_named(pdf, "Scaled");
  ASSERT_FALSE(rotated.isEmpty());
  ASSERT_FALSE(scaled.isEmpty());
  EXPECT_DOUBLE_EQ(scaled.value("size").toDouble(), 12.0);
  auto done = text_edit::replace_span(pdf, 0, rotated, "Turned");
  const QRectF turned = bbox_of(span_named(done.bytes, "Turned"));
  EXPECT_GT(turned.height(), 2 * turned.width()); // still running up the page
  // The record of "Scaled" was read before the first edit and is used on its output, so replacing
  // one span must leave the other findable by its old record.
  done = text_edit::replace_span(done.bytes, 0, scaled, "Sized");
  const QVariantMap sized = span_named(done.bytes, "Sized");
  EXPECT_DOUBLE_EQ(sized.value("size").toDouble(), 12.0);
  EXPECT_NEAR(bbox_of(sized).height(), bbox_of(scaled).height(), 1.0);
}

TEST(TextEdit, FailuresLeaveTheDocumentUntouched) {
  // Text drawn inside a Form XObject is not an object of the page: it cannot be removed.
  const QByteArray form_pdf = [] {
    const QString xobj = QStringLiteral("BT /F1 12 Tf 50 350 Td (Inside) Tj ET");
    QByteArray raw = "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                     "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                     "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 400]/Resources<</XObject"
                     "<</X1 5 0 R>>/Font<</F1 6 0 R>>>>/Contents 4 0 R>>endobj\n"
                     "4 0 obj<</Length 7>>stream\n/X1 Do\nendstream endobj\n"
                     "5 0 obj<</Type/XObject/Subtype/Form/BBox[0 0 300 400]/Resources<</Font"
                     "<</F1 6 0 R>>>>/Length " +
                     QByteArray::number(xobj.size()) + ">>stream\n" + xobj.toLatin1() +
                     "\nendstream endobj\n"
                     "6 0 obj<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>endobj\n"
                     "trailer<</Root 1 0 R>>\n%%EOF\n";
    return raw;
  }();
  PdfDocument form_doc;
  form_doc.open_bytes(form_pdf); // qpdf repairs the missing xref
  const auto inside = text_edit::find_span_at(form_doc, 0, 60, 46);
  ASSERT_TRUE(inside);
  // Taken after the lookup and just before the edit, so the comparison below covers the edit
  // alone.
  const QByteArray before = form_doc.tobytes();
  const int generation = form_doc.generation();
  // A plain try block instead of EXPECT_THROW, because the message is checked as well as the type.
  try {
    text_edit::apply_span_edit(form_doc, 0, *inside, "Outside");
    ADD_FAILURE() << "text inside a form was replaced";
  } catch (const MorvenaError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("impossibile rimuovere il testo originale"));
  }
  EXPECT_EQ(form_doc.generation(), generation);
  EXPECT_EQ(form_doc.tobytes(), before);

  // A compressed content stream damaged halfway: readers draw its first part only, and a
  // rewrite would keep nothing else.
  QString lines = line_at(50, 350, "Kept");
  // The filler lines run from y = 330 down to 40 and make the stream long enough for its middle to
  // lie well past "Kept", which is drawn first.
  for (int i = 0; i < 30; ++i)
    lines += line_at(50, 330 - 10 * i, QStringLiteral("Line %1 of the page").arg(i));
  QByteArray packed = qCompress(lines.toLatin1()).mid(4); // zlib data without Qt's length
  // Flips bits in 16 bytes from the middle on. The size does not change, so /Length stays right
  // and the start of the stream still decodes: "Kept" can be found although the rest is lost.
  for (qsizetype i = packed.size() / 2; i < packed.size() / 2 + 16; ++i)
    packed[i] = char(packed[i] ^ 0x5a);
  PdfDocument damaged;
  damaged.open_bytes(
      "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
      "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
      "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 400]/Resources<</Font<</F1 5 0 R>>>>"
      "/Contents 4 0 R>>endobj\n4 0 obj<</Filter/FlateDecode/Length " +
      QByteArray::number(packed.size()) + ">>stream\n" + packed +
      "\nendstream endobj\n5 0 obj<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>endobj\n"
      "trailer<</Root 1 0 R>>\n%%EOF\n");
  const auto kept = text_edit::find_span_at(damaged, 0, 55, 46);
  ASSERT_TRUE(kept);
  const QByteArray damaged_before = damaged.tobytes();
  try {
    text_edit::apply_span_edit(damaged, 0, *kept, "Other");
    ADD_FAILURE() << "a damaged page was rewritten";
  } catch (const MorvenaError& e) {
    EXPECT_EQ(e.message(),
              QStringLiteral("il contenuto della pagina non si puo' riscrivere senza perdite"));
  }
  EXPECT_EQ(damaged.tobytes(), damaged_before);

  // A span that is no longer there.
  QVariantMap gone = *inside;
  // The record is otherwise complete; only its origin matches nothing on the page it is applied
  // to.
  gone.insert("origin", QVariantList{7.0, 7.0});
  EXPECT_THROW(text_edit::replace_span(one_page(line_at(50, 350, "x")), 0, gone, "y"),
               MorvenaError);
  // A page out of range.
  EXPECT_THROW(text_edit::replace_span(one_page(line_at(50, 350, "x")), 4, *inside, "y"),
               ArgumentError);
}

TEST(TextEdit, SameSpanTwiceAndAVeryLongReplacement) {
  PdfDocument doc;
  doc.open_bytes(one_page(line_at(50, 350, "First") + line_at(50, 300, "Second")));
  for (const QString& text : {QStringLiteral("Again"), QStringLiteral("Third")}) {
    // The span is looked up again on each round, because the record from before an edit describes
    // text that is gone: the second round must find "Again", not "First".
    const auto span = text_edit::find_span_at(doc, 0, 55, 46);
    ASSERT_TRUE(span);
    text_edit::apply_span_edit(doc, 0, *span, text);
  }
  EXPECT_EQ(poppler_words(doc.tobytes()), (QStringList{"Third", "Second"}));
  const auto span = text_edit::find_span_at(doc, 0, 55, 46);
  ASSERT_TRUE(span);
  // One unbroken line that runs far beyond the 300-point page. It must still come back as a single
  // row; a split or missing row would make span_named return an empty record and the size 0.
  const QString long_text(10000, QChar('a'));
  text_edit::apply_span_edit(doc, 0, *span, long_text);
  EXPECT_EQ(qpdf_check(doc.tobytes()), 0);
  EXPECT_EQ(span_named(doc.tobytes(), long_text).value("text").toString().size(), 10000);
}

TEST(TextEdit, OfTwoCopiesAtOnePlaceTheVisibleOneIsReplaced) {
  const QString twice = line_at(50, 350, "Twice");
  const QString clipped = "q 0 0 10 10 re W n " + twice + "Q\n";
  const struct {
    const char* name;
    // In each case one copy cannot be seen. Had the edit replaced that one, the old "Twice" would
    // still show, and the page would differ from the expected picture.
    QString content;
  } cases[] = {
      {"clipped copy first", clipped + twice},
      {"clipped copy last", twice + clipped},
      {"copy painted over", twice + "q 1 1 1 rg 40 340 120 30 re f Q\n" + twice},
  };
  // What the page must look like: the same edit of a page that draws the text once.
  PdfDocument single;
  single.open_bytes(one_page(twice));
  const auto alone = text_edit::find_span_at(single, 0, 60, 46);
  ASSERT_TRUE(alone);
  text_edit::apply_span_edit(single, 0, *alone, "Nuovo");
  const QImage expected = poppler_page(single.tobytes());
  for (const auto& c : cases) {
    PdfDocument doc;
    doc.open_bytes(one_page(c.content));
    const auto span = text_edit::find_span_at(doc, 0, 60, 46);
    ASSERT_TRUE(span) << c.name;
    text_edit::apply_span_edit(doc, 0, *span, "Nuovo");
    const QByteArray out = doc.tobytes();
    EXPECT_EQ(qpdf_check(out), 0) << c.name;
    // Only the presence of the new word is checked, since the hidden copy may stay in the content
    // and pdftotext may list it. What is visible is judged by the pictures below.
    EXPECT_TRUE(poppler_words(out).contains("Nuovo")) << c.name;
    // 0.0005 of 120000 pixels allows 60 to differ, compared over the whole page.
    EXPECT_LE(differing_outside(expected, poppler_page(out), {}), 0.0005) << c.name;
    EXPECT_LE(differing_outside(pdfium_page(single.tobytes()), pdfium_page(out), {}), 0.0005)
        << c.name;
  }
}

TEST(TextEdit, LookupsSeeEveryEditAndEveryOtherChange) {
  PdfDocument doc;
  doc.open_bytes(fixtures::make_pdf({{300, 400, line_at(50, 350, "One")},
                                     {300, 400, line_at(50, 350, "Two")},
                                     {300, 400, line_at(50, 350, "Three")}}));
  // Asks the same questions of the open document and of its bytes read from scratch. A lookup on
  // the document that still answered from the state before a change would differ from the one on
  // the bytes. All pages are compared, so an edit of one page must not upset the answers for the
  // others.
  const auto lookups_match_the_working_copy = [&](const char* step) {
    const QByteArray bytes = doc.tobytes();
    for (int p = 0; p < doc.page_count(); ++p) {
      EXPECT_EQ(text_edit::page_spans(doc, p), text_edit::page_span_records(bytes, p))
          << step << " page " << p;
      EXPECT_EQ(text_edit::page_blocks(doc, p), text_edit::page_block_records(bytes, p))
          << step << " page " << p;
      EXPECT_EQ(text_edit::find_block_at(doc, p, 55, 46),
                text_edit::find_block_at(bytes, p, 55, 46))
          << step << " page " << p;
    }
  };
  lookups_match_the_working_copy("opened");
  // Two edits of the same page in a row: the second must see the first one's result, not just the
  // page as it was opened.
  for (const QString& text : {QStringLiteral("Due"), QStringLiteral("Deux")}) {
    const auto span = text_edit::find_span_at(doc, 1, 55, 46);
    ASSERT_TRUE(span);
    text_edit::apply_span_edit(doc, 1, *span, text);
    lookups_match_the_working_copy("edited");
  }
  EXPECT_EQ(span_texts(text_edit::page_spans(doc, 1)), QStringList{"Deux"});
  // The order One, Deux, Three becomes Three, One, Deux, so each page index now stands for another
  // page.
  doc.move_page(2, 0); // any other change of the working copy
  lookups_match_the_working_copy("moved");
  EXPECT_EQ(span_texts(text_edit::page_spans(doc, 0)), QStringList{"Three"});
}

// Successive edits in one catalogue font leave the page one program of it, and every earlier
// line still draws exactly as it did when it was written, in both renderers.
TEST(TextEdit, EditsInOneCatalogueFontShareOneProgramPerPage) {
  const QByteArray pdf = one_page(line_at(40, 350, "Alpha uno") + line_at(40, 320, "Beta due") +
                                  line_at(40, 290, "Gamma tre") + line_at(40, 260, "Resta"));
  struct Step {
    double y; // top-left point inside the line
    QString text;
  };
  // Each later text needs characters the earlier subsets lack; the last one is drawable by
  // the shared program and goes through the embedded-font path.
  const QList<Step> steps{{46, "abc def"}, {76, "XYZ qwk"}, {106, "Nuovo 123 jv"}, {46, "cab fed"}};
  PdfDocument doc;
  doc.open_bytes(pdf);
  QList<bool> embedded;
  for (const Step& s : steps) {
    const auto span = text_edit::find_span_at(doc, 0, 45, s.y);
    ASSERT_TRUE(span) << s.text.toStdString();
    embedded.append(text_edit::apply_span_edit(doc, 0, *span, s.text).used_original);
  }
  // The original Helvetica is not embedded, so the first text needs the catalogue font. "cab fed"
  // uses only the characters of "abc def", which the page's program holds by then.
  EXPECT_EQ(embedded, (QList<bool>{false, false, false, true}));
  const QByteArray out = doc.tobytes();
  EXPECT_EQ(qpdf_check(out), 0);
  // "abc def" is missing because the fourth step rewrote the first line again; "Resta" was never
  // edited.
  EXPECT_EQ(poppler_words(out),
            (QStringList{"cab", "fed", "XYZ", "qwk", "Nuovo", "123", "jv", "Resta"}));

  const std::unique_ptr<QPDF> q = open_qpdf(out, {});
  // Collects object identities rather than resource names, so two names for one font object count
  // once. The /Type0 test leaves out the page's own simple Helvetica font.
  std::set<QPDFObjGen> programs;
  QPDFObjectHandle page = q->getAllPages().at(0);
  for (auto& [name, font] : page.getKey("/Resources").getKey("/Font").ditems())
    if (font.getKey("/Subtype").isNameAndEquals("/Type0"))
      programs.insert(font.getObjGen());
  EXPECT_EQ(programs.size(), 1u);

  // Each line against the same text written alone on the original page.
  for (qsizetype k = 1; k < steps.size(); ++k) {
    PdfDocument alone;
    alone.open_bytes(pdf);
    const auto span = text_edit::find_span_at(alone, 0, 45, steps[k].y);
    ASSERT_TRUE(span);
    text_edit::apply_span_edit(alone, 0, *span, steps[k].text);
    const QByteArray single = alone.tobytes();
    // For y = 46 the strip runs from 34 to 54 around the baseline at 50. The lines are 30 points
    // apart, so each strip holds a single line and leaves out the others, which do differ between
    // the two files.
    const QRect row(0, int(steps[k].y) - 12, 300, 20);
    for (const auto& render : {&pdfium_page, &poppler_page}) {
      // PDFium's helper counts pages from 0 and poppler's from 1, so the page number depends on
      // which function is being called.
      const QImage a = render(out, render == &pdfium_page ? 0 : 1).copy(row);
      const QImage b = render(single, render == &pdfium_page ? 0 : 1).copy(row);
      // Exactly zero, unlike the shares allowed in the tests above: the program shared by several
      // edits must draw the line as the one made for this text alone does.
      EXPECT_EQ(differing_outside(a, b, {}), 0.0) << steps[k].text.toStdString();
    }
  }
}
