// Redaction checked with the readers others wrote: what was marked is gone for poppler,
// mutool and pypdf, what was not stays where it was, the images' own pixels under the marks
// are the fill colour, and the pages look the same outside the marks in poppler and PDFium.
#include "core/document/doc_backend.h"
#include "core/document/document.h"
#include "core/document/qpdf_io.h"
#include "core/platform/errors.h"
#include "core/redaction/redact.h"
#include "core/redaction/redaction_fixtures.h"
#include "core/redaction/search_marks.h"
#include "core/text/text_extract.h"
#include "support/cjk_fixtures.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace redact_fixtures;
using redaction::Mark;
using redaction::SearchRule;

namespace {

// What a test needs after the common checks: the report, the paths of both files and all marks
// applied. The paths lie in the caller's temporary directory, so they can be read only while that
// directory object lives.
struct Checked {
  redaction::Result result;
  QString before, after;
  QList<Mark> marks;
};

// Redacts `pdf` with the marks of `rules` (and `areas`), writes both files into `dir` and
// checks what every case must show: no marked word for any reader, the other words of every
// page where they were (within half a point for poppler), the same pixels outside the marks.
Checked redact_and_check(const QTemporaryDir& dir, const QByteArray& pdf,
                         const QList<SearchRule>& rules, const QStringList& gone_words,
                         const QList<Mark>& areas = {}, const redaction::Options& options = {},
                         double render_margin = 2) {
  Checked c;
  c.before = dir.filePath("before.pdf");
  c.after = dir.filePath("after.pdf");
  fixtures::write_file(c.before, pdf);
  // The given areas and the rectangles of the search hits form one list. The same list is used
  // below to excuse words and pixels, so nothing outside it may differ.
  c.marks = areas + redaction::marks_of(redaction::search_hits(pdf, rules));
  c.result = redaction::apply(pdf, c.marks, options);
  fixtures::write_file(c.after, c.result.bytes);

  // qpdf --check exits with 0 only when it has neither errors nor warnings, so a damaged structure
  // fails here even if the readers below put up with it.
  QProcess check;
  check.start("qpdf", {"--check", c.after});
  EXPECT_TRUE(check.waitForFinished(60000) && check.exitCode() == 0)
      << check.readAllStandardOutput().toStdString();

  // The two arrays run in parallel: readers[r] names the program that produced texts[r] in the
  // failure message.
  const QString texts[] = {poppler_text(c.after), mutool_text(c.after), pypdf_text(c.after)};
  const char* readers[] = {"pdftotext", "mutool", "pypdf"};
  // The search ignores case, so a surname in the list also covers its lower-case form inside an
  // e-mail address.
  for (int r = 0; r < 3; ++r)
    for (const QString& w : gone_words)
      EXPECT_FALSE(texts[r].contains(w, Qt::CaseInsensitive))
          << readers[r] << " still reads \"" << w.toStdString() << "\"";

  QProcess count;
  count.start("pdfinfo", {c.before});
  count.waitForFinished(30000);
  // Takes what stands between "Pages:" and the end of that line: "Pages:   2" gives 2. Output
  // without that label gives 0, which the next check reports; otherwise the loop over the pages
  // would run zero times and pass without comparing anything.
  const int pages = QString::fromUtf8(count.readAllStandardOutput())
                        .section(QStringLiteral("Pages:"), 1)
                        .section(QLatin1Char('\n'), 0, 0)
                        .trimmed()
                        .toInt();
  EXPECT_GT(pages, 0);
  // The readers count pages from 1 and the marks from 0, hence page - 1 in the comparisons.
  for (int page = 1; page <= pages; ++page) {
    const QList<ReaderWord> before = poppler_words(c.before, page);
    const QList<ReaderWord> after = poppler_words(c.after, page);
    // A word that any mark touches is excused as a whole, because a reader's word can be larger
    // than the hit: with a term inside a longer word, the rest may stay as a shorter word that
    // equals nothing in the first file.
    for (const ReaderWord& w : before) {
      bool marked = false;
      for (const Mark& m : c.marks)
        marked = marked || (m.page == page - 1 && m.rect.intersects(w.box));
      if (marked)
        continue;
      // A kept word must come back with the same text and with its left, top and right edges
      // within half a point. Left and right together catch a shift as well as changed spacing
      // inside the word; the bottom edge is not compared.
      bool found = false;
      for (const ReaderWord& a : after)
        found = found || (a.text == w.text && std::fabs(a.box.left() - w.box.left()) <= 0.5 &&
                          std::fabs(a.box.top() - w.box.top()) <= 0.5 &&
                          std::fabs(a.box.right() - w.box.right()) <= 0.5);
      EXPECT_TRUE(found) << "page " << page << ": \"" << w.text.toStdString() << "\" moved or went";
    }
    // Expecting exactly 0 also catches renders of different sizes, for which the comparison
    // answers -1.
    EXPECT_EQ(changed_pixels_outside(poppler_render(c.before, page), poppler_render(c.after, page),
                                     c.marks, page, render_margin),
              0)
        << "pdftoppm, page " << page;
    // The second renderer works from the bytes in memory. Using two engines shows differences that
    // one of them would hide, such as another treatment of fonts or widths.
    EXPECT_EQ(changed_pixels_outside(pdfium_render(pdf, page), pdfium_render(c.result.bytes, page),
                                     c.marks, page, render_margin),
              0)
        << "PDFium, page " << page;
  }
  return c;
}

// One literal term and four patterns chosen by name. The names must be ones the search knows,
// since check_rules refuses an unknown one with ArgumentError.
QList<SearchRule> personal_data_rules() {
  return {{SearchRule::Term, "Rossi"},
          {SearchRule::Pattern, "email"},
          {SearchRule::Pattern, "phone"},
          {SearchRule::Pattern, "iban"},
          {SearchRule::Pattern, "codice_fiscale"}};
}

// Each line mixes data to be removed with ordinary words before and after it, so the tests can see
// both that the hit went and that its neighbours on the same line kept their place. The third line
// holds two hits, a phone number and an IBAN.
const QStringList PERSONAL_LINES = {
    "Il signor Mario Rossi abita a Milano in via Roma.",
    "Scrivere a mario.rossi@example.com oppure chiamare.",
    "Telefono +39 02 1234 5678 e conto IT60X0542811101000000123456 presso la banca.",
    "Codice fiscale RSSMRA85T10A562S registrato ieri."};

// Fragments rather than whole values, so that a partly removed number is noticed too. "1234"
// occurs both in the phone number and in the IBAN's tail 123456, so it is gone only when both were
// removed.
const QStringList PERSONAL_GONE = {"Rossi", "example.com", "1234",    "5678",
                                   "IT60X", "0542811101",  "RSSMRA85"};

} // namespace

// Runs the same lines and rules through two ways of storing text: a standard font whose widths are
// not in the file, and an embedded subset with two-byte codes and its own width table. Removing
// glyphs must keep the rest of a line in place in both.
TEST(Redaction, PersonalDataGoesFromLatinTextInStandardAndEmbeddedFonts) {
  REQUIRE_PROGRAM("pdftotext");
  REQUIRE_PROGRAM("pdftoppm");
  REQUIRE_PROGRAM("mutool");
  REQUIRE_PROGRAM("qpdf");
  REQUIRE_PYTHON_MODULE("pypdf");
  struct Case {
    const char* name;
    QByteArray pdf;
  };
  const Case cases[] = {{"Helvetica without widths", helvetica_page(PERSONAL_LINES)},
                        {"embedded TrueType subset", embedded_font_page(PERSONAL_LINES)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own directory, deleted at the end of the turn, because the file names
    // before.pdf and after.pdf are the same for both.
    QTemporaryDir dir;
    const Checked r = redact_and_check(dir, c.pdf, personal_data_rules(), PERSONAL_GONE);
    ASSERT_EQ(r.result.pages.size(), 1);
    // The hits are 5 characters of surname, 23 of e-mail address, 16 of phone number, 27 of IBAN
    // and 16 of tax code: 87 with the phone number's three spaces, 84 without. The bound of 60
    // leaves room for how spaces are counted, yet fails when one of the longer hits is missed
    // together with a shorter one.
    EXPECT_GT(r.result.pages[0].glyphs, 60);
    // Words next to the marked ones are still there for every reader.
    for (const QString& text : {poppler_text(r.after), mutool_text(r.after), pypdf_text(r.after)})
      for (const char* kept : {"Mario", "Milano", "Scrivere", "Telefono", "presso", "registrato"})
        EXPECT_TRUE(text.contains(QLatin1String(kept))) << kept;
  }
}

// The term stands inside two lines that are written differently, one glyph at a time and as a
// single run. In the run, the glyphs around the hit belong to the same string, so it has to be
// split without losing or shifting them.
TEST(Redaction, CjkCharactersGoOneByOneAndTheirNeighboursStay) {
  REQUIRE_PROGRAM("pdftotext");
  REQUIRE_PROGRAM("mutool");
  REQUIRE_PYTHON_MODULE("pypdf");
  const QByteArray pdf = fixtures::script_lines_pdf(
      {{QStringLiteral("東京都の秘密の住所です"), 300, fixtures::ScriptLine::EachGlyph},
       {QStringLiteral("大阪の秘密情報"), 260, fixtures::ScriptLine::OneRun},
       {QStringLiteral("Latin words stay"), 220, fixtures::ScriptLine::Latin}});
  QTemporaryDir dir;
  // The two characters are listed together and singly, so one that survives alone is noticed as
  // well.
  const Checked r = redact_and_check(dir, pdf, {{SearchRule::Term, QStringLiteral("秘密")}},
                                     {"秘密", "秘", "密"});
  ASSERT_EQ(r.result.pages.size(), 1);
  // Two characters in each of two lines.
  EXPECT_EQ(r.result.pages[0].glyphs, 4);
  // Each glyph of the first line reads as a word of its own.
  const QString text = poppler_text(r.after).remove(QLatin1Char(' '));
  // The text before and after the gap is looked for separately, since the removed pair stood
  // between the two parts.
  EXPECT_TRUE(text.contains(QStringLiteral("東京都の"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("の住所です"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("情報"))) << text.toStdString();
}

// Both pages draw one form object, so changing it in place would also take the text from page 2.
// The test marks page 1 alone and expects page 2 to read as before.
TEST(Redaction, TextOfASharedFormGoesOnlyFromThePageMarked) {
  REQUIRE_PROGRAM("pdftotext");
  const QByteArray pdf = shared_form_pages();
  // The hit on page 1 only.
  QList<redaction::SearchHit> hits =
      redaction::search_hits(pdf, {{SearchRule::Term, "segreto 4242"}});
  // The term is written once in the file but found twice, once for each page that draws the form.
  ASSERT_EQ(hits.size(), 2);
  QTemporaryDir dir;
  const QString before = dir.filePath("before.pdf"), after = dir.filePath("after.pdf");
  fixtures::write_file(before, pdf);
  // Only the first hit's marks are applied. The checks below depend on that hit being the one on
  // page 1.
  const redaction::Result result = redaction::apply(pdf, hits[0].marks);
  fixtures::write_file(after, result.bytes);
  // Joins the words of one page with spaces, so that a phrase of two words can be looked for;
  // poppler returns them separately.
  auto page_text = [&](const QString& path, int page) {
    QString out;
    for (const ReaderWord& w : poppler_words(path, page))
      out += w.text + QLatin1Char(' ');
    return out;
  };
  EXPECT_FALSE(page_text(after, 1).contains("segreto"));
  EXPECT_FALSE(page_text(after, 1).contains("4242"));
  EXPECT_TRUE(page_text(after, 1).contains("Riservato:"));
  EXPECT_TRUE(page_text(after, 2).contains("segreto 4242"));
  EXPECT_EQ(poppler_words(after, 2).size(), poppler_words(before, 2).size());
  // The report holds an entry for the marked page and none for page 2.
  ASSERT_EQ(result.pages.size(), 1);
  // Seven letters, the space and four digits: the space between the two words is counted as a
  // glyph.
  EXPECT_EQ(result.pages[0].glyphs, 12);
}

// On a scanned page the word exists twice, as invisible text and as pixels. Both must go: the text
// checks prove the first, and reading the extracted image proves the second.
TEST(Redaction, AnOcrLayerLosesTheWordAndTheScanItsPixels) {
  REQUIRE_PROGRAM("pdftotext");
  REQUIRE_PROGRAM("pdfimages");
  REQUIRE_PROGRAM("mutool");
  REQUIRE_PYTHON_MODULE("pypdf");
  const QByteArray pdf = ocr_page({"Documento riservato del 2024", "Firmato da Anna Bianchi"});
  QTemporaryDir dir;
  const Checked r =
      redact_and_check(dir, pdf, {{SearchRule::Term, "riservato"}, {SearchRule::Term, "Bianchi"}},
                       {"riservato", "Bianchi"}, {}, {}, 2);
  ASSERT_EQ(r.result.pages.size(), 1);
  // The first term has 9 letters and the second 7, each found once in the text layer.
  EXPECT_EQ(r.result.pages[0].glyphs, 9 + 7);
  EXPECT_EQ(r.result.pages[0].images, 1);
  const QList<QImage> images = poppler_images(r.after);
  ASSERT_GE(images.size(), 1);
  const QImage scan = images[0];
  // The page is 420 points wide and the scan fills it, so this one factor takes a mark from page
  // points to image pixels in both directions.
  const double px = scan.width() / 420.0; // pixels per point
  for (const Mark& m : r.marks) {
    // Shrinks the mark so that rounding never brings in a pixel from outside. Left and top are
    // rounded up and moved in by one; taking 3 off the width then keeps the right edge inside. At
    // 2 pixels per point, a mark from 10.3 with width 20 covers pixels 20.6 to 60.6, and the
    // checked columns run from 22 to 58.
    const QRect inner(int(std::ceil(m.rect.left() * px)) + 1, int(std::ceil(m.rect.top() * px)) + 1,
                      int(m.rect.width() * px) - 3, int(m.rect.height() * px) - 3);
    // The bottom and right of a QRect are its last row and column, hence <=. Every second pixel in
    // each direction is enough to find leftovers of a letter.
    for (int y = inner.top(); y <= inner.bottom(); y += 2)
      for (int x = inner.left(); x <= inner.right(); x += 2)
        ASSERT_EQ(qGray(scan.pixel(x, y)), 0) << x << "," << y;
  }
}

// Checks that the data itself changes, not just what is seen: the image is extracted and its
// pixels are read, and the content operators are listed to show which paths are still there.
TEST(Redaction, ImagePixelsAndPathsUnderTheMarksGoInTheirOwnData) {
  REQUIRE_PROGRAM("pdfimages");
  REQUIRE_PYTHON_MODULE("pypdf");
  const QByteArray pdf = image_and_vector_page();
  // Marks count y from the top of the 300-point page, while the drawing uses PDF space. The blue
  // square at y 20 to 50 therefore lies at 250 to 280 here, and the logo at 250 to 280 lies at 20
  // to 50. The third mark ends at x 75, short of the logo's last subpath, which starts at 80.
  const QList<Mark> areas = {
      {0, QRectF(QPointF(100, 130), QPointF(160, 170))}, // in the image, across the line
      {0, QRectF(QPointF(195, 245), QPointF(235, 285))}, // around the blue square
      {0, QRectF(QPointF(15, 15), QPointF(75, 55))},     // two subpaths of the logo
      {0, QRectF(QPointF(260, 20), QPointF(280, 40))},   // in the inline image
  };
  QTemporaryDir dir;
  // The large image has 200 points over 60 pixels, about 3.3 points a pixel. A pixel on the edge
  // of a mark can reach further out than the default margin of 2, so the renders are compared with
  // 4.
  const Checked r = redact_and_check(dir, pdf, {}, {}, areas, {}, 4);
  ASSERT_EQ(r.result.pages.size(), 1);
  // The square counts as one and the two logo subpaths as two; the stroked line that is only
  // crossed is not counted.
  EXPECT_EQ(r.result.pages[0].paths, 3);
  // The large image and the inline image. The soft mask is not counted as an image of its own.
  EXPECT_EQ(r.result.pages[0].images, 2);

  const QList<QImage> images = poppler_images(r.after);
  ASSERT_GE(images.size(), 3); // the image, its soft mask, the former inline image
  const QImage image = images[0].convertToFormat(QImage::Format_RGB888);
  ASSERT_EQ(image.size(), QSize(60, 60));
  // 200 points over 60 pixels, the image's top edge at 60 points from the page's top.
  auto pixel_of = [](double x, double y) {
    return QPoint(int((x - 40) * 60 / 200), int((y - 60) * 60 / 200));
  };
  // The corners are taken one point inside the mark. (101, 131) gives pixel (18, 21) and (159,
  // 169) gives (35, 32), so columns 18 to 35 and rows 21 to 32 must be black.
  const QPoint a = pixel_of(101, 131), b = pixel_of(159, 169);
  for (int y = a.y(); y <= b.y(); ++y)
    for (int x = a.x(); x <= b.x(); ++x)
      ASSERT_EQ(image.pixel(x, y) & 0xffffff, 0u) << x << "," << y;
  // Two pixels away from the marks, one in the left band and one in the middle band, must still
  // have the exact colours the fixture wrote.
  EXPECT_EQ(image.pixelColor(2, 2), QColor(230, 60, 90));
  EXPECT_EQ(image.pixelColor(30, 5), QColor(30, 200, 90));
  const QImage inline_image = images.last().convertToFormat(QImage::Format_Grayscale8);
  ASSERT_EQ(inline_image.size(), QSize(4, 4));
  // An inline pixel is 10 points wide. Pixel (1, 1) covers x 260 to 270 and y 20 to 30, inside the
  // mark; pixel (0, 3) in the lower left corner lies outside and keeps its grey.
  EXPECT_EQ(qGray(inline_image.pixel(1, 1)), 0);
  EXPECT_EQ(qGray(inline_image.pixel(0, 3)), 0x80);

  // The drawings as pypdf reads the content: the square and two subpaths are gone, the
  // crossing line and the third subpath stay (covered by the fill where they cross).
  QProcess py;
  // Prints each rectangle and each subpath start with its operands as floats, so 200 and 200.0
  // give the same line. The starting point is enough to tell the subpaths apart.
  py.start("/usr/bin/python3", {"-c",
                                "import sys, pypdf\n"
                                "from pypdf.generic import ContentStream\n"
                                "r = pypdf.PdfReader(sys.argv[1])\n"
                                "p = r.pages[0]\n"
                                "ops = ContentStream(p.get_contents(), r).operations\n"
                                "for args, op in ops:\n"
                                "  if op in (b're', b'm'):\n"
                                "    print(op.decode(), ' '.join(str(float(a)) for a in args))\n",
                                r.after});
  ASSERT_TRUE(py.waitForFinished(60000) && py.exitCode() == 0)
      << py.readAllStandardError().toStdString();
  const QString ops = QString::fromUtf8(py.readAllStandardOutput());
  EXPECT_FALSE(ops.contains("re 200.0 20.0 30.0 30.0")) << ops.toStdString();
  EXPECT_FALSE(ops.contains("m 20.0 250.0")) << ops.toStdString();
  EXPECT_FALSE(ops.contains("m 50.0 250.0")) << ops.toStdString();
  EXPECT_TRUE(ops.contains("re 80.0 250.0 20.0 30.0")) << ops.toStdString();
  EXPECT_TRUE(ops.contains("m 10.0 150.0")) << ops.toStdString();
}

// The note's popup lies far from both marks and must still go, since it belongs to the note. The
// form field must go from the page and from the form's field list, and the unmarked link must
// stay.
TEST(Redaction, AnnotationsAndFieldsUnderAMarkGoWithTheirPopups) {
  REQUIRE_PYTHON_MODULE("pypdf");
  const QByteArray pdf = fixtures::make_pdf({fixtures::PageSpec{
      612, 792, "BT /F1 12 Tf 72 700 Td (Nota) Tj ET",
      "/Annots [<< /Type /Annot /Subtype /Text /Rect [100 600 120 620] /Contents (segreto) "
      "/Popup << /Type /Annot /Subtype /Popup /Rect [300 300 400 400] >> >> "
      "<< /Type /Annot /Subtype /Link /Rect [400 100 450 120] >>]"}});
  // Annotations written inline are not indirect: make them so, as writers do.
  std::unique_ptr<QPDF> q = std::make_unique<QPDF>();
  // qpdf reads from this buffer while the document is in use and does not take it over, so pdf
  // must stay alive and unchanged until the document has been written.
  q->processMemoryFile("in", pdf.constData(), size_t(pdf.size()));
  QPDFObjectHandle page = q->getAllPages().front();
  QPDFObjectHandle annots = page.getKey("/Annots");
  QPDFObjectHandle indirect = QPDFObjectHandle::newArray();
  QPDFObjectHandle note = q->makeIndirectObject(annots.getArrayItem(0));
  // The note points to its popup and the popup back to the note. Such a loop is possible only
  // between indirect objects, so both are made indirect before the links are set.
  QPDFObjectHandle popup = q->makeIndirectObject(note.getKey("/Popup"));
  popup.replaceKey("/Parent", note);
  note.replaceKey("/Popup", popup);
  QPDFObjectHandle widget = q->makeIndirectObject(
      QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Widget /FT /Tx /T (nome) /V (Mario Rossi) "
                              "/Rect [100 500 200 520] >>"));
  widget.replaceKey("/P", page);
  for (QPDFObjectHandle a : {note, popup, q->makeIndirectObject(annots.getArrayItem(1)), widget})
    indirect.appendItem(a);
  page.replaceKey("/Annots", indirect);
  // The same widget object stands in the page's /Annots and in the form's /Fields, so taking it
  // out of one list alone would leave it reachable through the other.
  QPDFObjectHandle form = QPDFObjectHandle::newDictionary();
  form.replaceKey("/Fields", QPDFObjectHandle::newArray());
  form.getKey("/Fields").appendItem(widget);
  q->getRoot().replaceKey("/AcroForm", q->makeIndirectObject(form));
  const QByteArray with_annots = write_qpdf(*q);

  // Marks (top-left space) over the note and over the field.
  const redaction::Result r =
      redaction::apply(with_annots, {{0, QRectF(QPointF(95, 165), QPointF(125, 200))},
                                     {0, QRectF(QPointF(90, 265), QPointF(150, 300))}});
  ASSERT_EQ(r.pages.size(), 1);
  // Three annotations leave the page, but the count is 2: the popup goes along with its note.
  EXPECT_EQ(r.pages[0].annotations, 2);
  QTemporaryDir dir;
  fixtures::write_file(dir.filePath("out.pdf"), r.bytes);
  QProcess py;
  py.start("/usr/bin/python3",
           {"-c",
            "import sys, pypdf\n"
            "r = pypdf.PdfReader(sys.argv[1])\n"
            "print(sorted(a.get_object()['/Subtype'] for a in r.pages[0].get('/Annots', [])))\n"
            "print(sorted((r.get_fields() or {}).keys()))\n",
            dir.filePath("out.pdf")});
  ASSERT_TRUE(py.waitForFinished(60000) && py.exitCode() == 0)
      << py.readAllStandardError().toStdString();
  // One link is left on the page and no field in the form.
  EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(), "['/Link']\n[]");
}

// Adds to an ordinary text page each kind of content the document-wide options deal with, then
// turns the four options on and reads the result back. Marks are still needed here, because a
// bookmark is judged by where it leads.
TEST(Redaction, DocumentWideOptionsRemoveMetadataAttachmentsScriptsAndBookmarksIntoMarks) {
  REQUIRE_PYTHON_MODULE("pypdf");
  QPDF q;
  const QByteArray base = helvetica_page(PERSONAL_LINES);
  q.processMemoryFile("in", base.constData(), size_t(base.size()));
  QPDFObjectHandle root = q.getRoot();
  QPDFObjectHandle page = q.getAllPages().front();
  // Document information hangs on the trailer and the XMP stream below on the catalogue. They are
  // separate copies of the metadata, so both are set up and both are checked.
  q.getTrailer().replaceKey("/Info", q.makeIndirectObject(QPDFObjectHandle::parse(
                                         "<< /Title (Pratica Mario Rossi) /Author (Ufficio) >>")));
  QPDFObjectHandle xmp = QPDFObjectHandle::newStream(&q, "<x:xmpmeta>Mario Rossi</x:xmpmeta>");
  xmp.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
  xmp.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
  root.replaceKey("/Metadata", xmp);
  QPDFObjectHandle file = QPDFObjectHandle::newStream(&q, "allegato segreto");
  file.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/EmbeddedFile"));
  // The attachment is reached through a chain: the catalogue's /Names, the /EmbeddedFiles tree,
  // the file specification and finally the stream in its /EF dictionary.
  QPDFObjectHandle spec = q.makeIndirectObject(
      QPDFObjectHandle::parse("<< /Type /Filespec /F (a.txt) /UF (a.txt) /EF << >> >>"));
  spec.getKey("/EF").replaceKey("/F", file);
  QPDFObjectHandle names = QPDFObjectHandle::parse("<< /EmbeddedFiles << /Names [] >> >>");
  names.getKey("/EmbeddedFiles").getKey("/Names").appendItem(QPDFObjectHandle::newString("a.txt"));
  names.getKey("/EmbeddedFiles").getKey("/Names").appendItem(spec);
  root.replaceKey("/Names", names);
  root.replaceKey("/OpenAction",
                  QPDFObjectHandle::parse("<< /S /JavaScript /JS (app.alert('x')) >>"));
  // Two bookmarks: one into the first line's "Rossi", one to the page's top.
  QPDFObjectHandle outlines =
      q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines >>"));
  QPDFObjectHandle into = q.makeIndirectObject(QPDFObjectHandle::parse("<< /Title (Rossi) >>"));
  QPDFObjectHandle top = q.makeIndirectObject(QPDFObjectHandle::parse("<< /Title (Inizio) >>"));
  // null holds the first place until the page object is put there. In Helvetica at 11 points the
  // surname on the first line runs from about x 144 to 172 with its baseline at 720, so (160, 725)
  // lies on it. The other target, (0, 792), is the page's top left corner and touches no mark.
  QPDFObjectHandle dest_into = QPDFObjectHandle::parse("[null /XYZ 160 725 0]");
  dest_into.setArrayItem(0, page);
  QPDFObjectHandle dest_top = QPDFObjectHandle::parse("[null /XYZ 0 792 0]");
  dest_top.setArrayItem(0, page);
  into.replaceKey("/Dest", dest_into);
  top.replaceKey("/Dest", dest_top);
  // The two entries form a linked list under the outline root. Removing the first means that
  // /First, /Count and the remaining entry's /Prev have to be brought up to date.
  into.replaceKey("/Parent", outlines);
  top.replaceKey("/Parent", outlines);
  into.replaceKey("/Next", top);
  top.replaceKey("/Prev", into);
  outlines.replaceKey("/First", into);
  outlines.replaceKey("/Last", top);
  outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(2));
  root.replaceKey("/Outlines", outlines);
  const QByteArray pdf = write_qpdf(q);

  redaction::Options options;
  options.metadata = options.attachments = options.javascript = options.bookmarks = true;
  const QList<Mark> marks =
      redaction::marks_of(redaction::search_hits(pdf, {{SearchRule::Term, "Rossi"}}));
  // Without a hit there would be no marks, and no bookmark could lead into one.
  ASSERT_FALSE(marks.isEmpty());
  const redaction::Result r = redaction::apply(pdf, marks, options);
  // Exactly one bookmark leads into a mark. For attachments and scripts the test asks only for at
  // least one, leaving open how many places are counted for each.
  EXPECT_EQ(r.document.value("bookmarks").toInt(), 1);
  EXPECT_GE(r.document.value("attachments").toInt(), 1);
  EXPECT_GE(r.document.value("javascript").toInt(), 1);
  QTemporaryDir dir;
  fixtures::write_file(dir.filePath("out.pdf"), r.bytes);
  QProcess py;
  py.start("/usr/bin/python3", {"-c",
                                "import sys, pypdf\n"
                                "r = pypdf.PdfReader(sys.argv[1])\n"
                                "print(r.metadata is None or len(r.metadata) == 0)\n"
                                "print('/Metadata' in r.trailer['/Root'])\n"
                                "print(len(r.trailer['/Root'].get('/Names', "
                                "{}).get('/EmbeddedFiles', {}).get('/Names', [])))\n"
                                "print('/OpenAction' in r.trailer['/Root'])\n"
                                "print([o.title for o in r.outline])\n",
                                dir.filePath("out.pdf")});
  ASSERT_TRUE(py.waitForFinished(60000) && py.exitCode() == 0)
      << py.readAllStandardError().toStdString();
  // In the order printed: no document information, no XMP stream, no embedded file names, no open
  // action, and only the bookmark to the top of the page.
  EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(),
            "True\nFalse\n0\nFalse\n['Inizio']");
  EXPECT_FALSE(r.bytes.contains("allegato segreto"));
}

// The second line is marked content tied to a layer that is off by default, so a viewer does not
// show it although a text reader may find it. The option removes it without any mark.
TEST(Redaction, HiddenOptionalContentGoesWithTheOption) {
  REQUIRE_PYTHON_MODULE("pypdf");
  QPDF q;
  const QByteArray base = fixtures::make_pdf(
      {fixtures::PageSpec{612,
                          792,
                          "BT /F1 12 Tf 72 700 Td (Visibile) Tj ET\n"
                          "/OC /L1 BDC BT /F1 12 Tf 72 650 Td (Nascosto) Tj ET EMC\n",
                          {}}});
  q.processMemoryFile("in", base.constData(), size_t(base.size()));
  // The group is indirect because three places must name the same object: the page's /Properties,
  // the list of groups and the list of those that are off.
  QPDFObjectHandle group =
      q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /OCG /Name (Livello) >>"));
  QPDFObjectHandle page = q.getAllPages().front();
  QPDFObjectHandle props = QPDFObjectHandle::newDictionary();
  props.replaceKey("/L1", group);
  page.getKey("/Resources").replaceKey("/Properties", props);
  QPDFObjectHandle oc = QPDFObjectHandle::parse("<< /OCGs [] /D << /OFF [] >> >>");
  oc.getKey("/OCGs").appendItem(group);
  // Being listed in the default configuration's /OFF is what makes the layer hidden.
  oc.getKey("/D").getKey("/OFF").appendItem(group);
  q.getRoot().replaceKey("/OCProperties", oc);
  const QByteArray pdf = write_qpdf(q);
  redaction::Options options;
  options.hidden_layers = true;
  // The list of marks is empty; the page is still reported, because hidden content was taken out
  // of it.
  const redaction::Result r = redaction::apply(pdf, {}, options);
  ASSERT_EQ(r.pages.size(), 1);
  EXPECT_EQ(r.pages[0].hidden, 1);
  QTemporaryDir dir;
  fixtures::write_file(dir.filePath("out.pdf"), r.bytes);
  const QString text = pypdf_text(dir.filePath("out.pdf"));
  EXPECT_TRUE(text.contains("Visibile"));
  EXPECT_FALSE(text.contains("Nascosto"));
  EXPECT_TRUE(pypdf_text(dir.filePath("out.pdf")).contains("Visibile"));
}

// Covers input where the position of the text cannot be worked out reliably: apply must throw
// instead of returning a document from which something may not have been removed.
TEST(Redaction, WhatCannotBeRedactedSafelyIsRefused) {
  struct Case {
    const char* name;
    QString content;
    QString font;
  };
  // The first content ends inside an open string, so it cannot be parsed to its end. The second is
  // well formed, but its font gets a name that is not one of the standard fonts and has no
  // /Widths, which leaves the glyph positions unknown.
  const Case cases[] = {
      {"content cut short", "BT /F1 12 Tf 72 700 Td (Segreto) Tj ET\n72 700 (", {}},
      {"font without widths", "BT /F1 12 Tf 72 700 Td (Segreto) Tj ET\n", "/Frutiger"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray pdf = fixtures::make_pdf({fixtures::PageSpec{612, 792, c.content, {}}});
    if (!c.font.isEmpty()) {
      QPDF q;
      q.processMemoryFile("in", pdf.constData(), size_t(pdf.size()));
      QPDFObjectHandle page = q.getAllPages().front();
      page.getKey("/Resources")
          .getKey("/Font")
          .getKey("/F1")
          .replaceKey("/BaseFont", QPDFObjectHandle::newName(c.font.toStdString()));
      pdf = write_qpdf(q);
    }
    // The baseline at y 700 is 92 points from the top, so this mark lies over the text, which
    // starts at x 72.
    EXPECT_THROW(redaction::apply(pdf, {{0, QRectF(QPointF(60, 80), QPointF(200, 100))}}),
                 MorvenaError);
    // A mark away from the text leaves nothing to take out of that font.
    if (!c.font.isEmpty())
      EXPECT_NO_THROW(redaction::apply(pdf, {{0, QRectF(QPointF(60, 400), QPointF(200, 420))}}));
  }
  const QByteArray plain = fixtures::blank_pdf();
  // The page index counts from 0, so 1 asks for a second page. This call and the next expect
  // ArgumentError for a page the document does not have and for a rectangle off its page.
  EXPECT_THROW(redaction::apply(plain, {{1, QRectF(0, 0, 10, 10)}}), ArgumentError);
  EXPECT_THROW(redaction::apply(plain, {{0, QRectF(700, 10, 10, 10)}}), ArgumentError);
}

// Runs the patterns on word lists built by hand, without a PDF, so that only matching and
// validation are tested. Each text mixes accepted values with near misses.
TEST(Redaction, PatternsKeepOnlyHitsThatPassTheirChecks) {
  struct Case {
    const char* pattern;
    const char* text;
    QStringList hits;
  };
  // The second IBAN differs from the first only in grouping and one check digit, and so fails the
  // checksum. The second tax code has the same first 15 characters but a wrong check letter. Lower
  // case is accepted, and a hit keeps the spelling of the text.
  const Case cases[] = {
      {"email",
       "scrivi a anna.bianchi+lavoro@studio-legale.it o a nessuno@",
       {"anna.bianchi+lavoro@studio-legale.it"}},
      {"iban",
       "IBAN IT60 X054 2811 1010 0000 0123 456 fine IT61X0542811101000000123456",
       {"IT60 X054 2811 1010 0000 0123 456"}},
      {"codice_fiscale",
       "RSSMRA85T10A562S e RSSMRA85T10A562A e rssmra85t10a562s",
       {"RSSMRA85T10A562S", "rssmra85t10a562s"}},
      {"phone",
       "chiamare +39 02 1234 5678 o 333-1234567, non 12 34 o l'anno 2024",
       {"+39 02 1234 5678", "333-1234567"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    QList<text_extract::Word> words;
    const QStringList parts = QString::fromUtf8(c.text).split(QLatin1Char(' '));
    // Words lie on one line, each character 6 points wide, with gaps of 4: "scrivi" runs from 10
    // to 46 and the next word starts at 50. There is one box for each character, as a hit can
    // cover only part of a word.
    double x = 10;
    for (qsizetype i = 0; i < parts.size(); ++i) {
      text_extract::Word w;
      w.text = parts.at(i);
      w.x0 = x, w.x1 = x + 6 * w.text.size(), w.y0 = 10, w.y1 = 22;
      w.word = int(i);
      for (qsizetype k = 0; k < w.text.size(); ++k)
        w.char_boxes.append(QRectF(x + 6 * k, 10, 6, 12));
      x = w.x1 + 4;
      words.append(w);
    }
    QStringList found;
    for (const redaction::SearchHit& h :
         redaction::page_hits(0, words, {{SearchRule::Pattern, QString::fromLatin1(c.pattern)}}))
      found.append(h.text);
    // Compares order as well as content, so an extra, missing or repeated hit fails. A hit may
    // span several words, as the phone number in four groups does.
    EXPECT_EQ(found, c.hits);
  }
  // Rules are refused before any search: an expression that does not compile, a pattern name that
  // does not exist and a term of nothing but spaces.
  EXPECT_THROW(redaction::check_rules({{SearchRule::Expression, "("}}), ArgumentError);
  EXPECT_THROW(redaction::check_rules({{SearchRule::Pattern, "passport"}}), ArgumentError);
  EXPECT_THROW(redaction::check_rules({{SearchRule::Term, "  "}}), ArgumentError);
}

// Tries the redaction on real documents with several columns, vertical Japanese, Type 3 fonts and
// an OCR layer. Without the shared corpus the test is skipped, not failed.
TEST(Redaction, CorpusTextPagesLoseTheTermForEveryReader) {
  const QString corpus = fixtures::corpus_dir();
  if (corpus.isEmpty())
    GTEST_SKIP() << "no shared corpus";
  REQUIRE_PROGRAM("pdftotext");
  REQUIRE_PROGRAM("mutool");
  REQUIRE_PYTHON_MODULE("pypdf");
  struct Case {
    const char* file;
    const char* term;
  };
  const Case cases[] = {{"text/latex-multicolumn.pdf", "Lorem"},
                        {"text/tracemonkey-paper.pdf", "JavaScript"},
                        {"text/japanese-acrobat.pdf", "端子"},
                        {"text/japanese-vertical.pdf", "いう"},
                        {"text/type3-pdftex.pdf", "Â"},
                        // An OCR layer over JPEG 2000 and JBIG2 images, which PDFium decodes.
                        {"scanned/vicksburg-jbig2-jpx-ocr.pdf", "Vicksburg"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    PdfDocument doc;
    doc.open_pdf(corpus + QLatin1Char('/') + QString::fromLatin1(c.file));
    // The first page with a hit, alone, as the redaction sees it.
    const QByteArray whole = doc.tobytes();
    const QString term = QString::fromUtf8(c.term);
    // This search only serves to find a page that holds the term. The hits carry page numbers of
    // the whole document, so they are not used on the extracted page, which is searched again.
    const QList<redaction::SearchHit> hits =
        redaction::search_hits(whole, {{SearchRule::Term, term}});
    ASSERT_FALSE(hits.isEmpty());
    const QByteArray page = doc.snapshot_page(hits[0].page);
    QTemporaryDir dir;
    // Words holding the term go whole from the text check: the term is matched inside words.
    const Checked r = redact_and_check(dir, page, {{SearchRule::Term, term}}, {});
    // Exactly the glyphs of the hits go: none of the lines around them.
    qsizetype expected = 0;
    // The expected number is the total length of the hit texts, taking one glyph for each
    // character: two hits of a ten-letter term make 20. A larger count would mean that neighbours
    // were taken as well, a smaller one that part of a hit stayed.
    for (const redaction::SearchHit& h : redaction::search_hits(page, {{SearchRule::Term, term}}))
      expected += h.text.size();
    int removed = 0;
    for (const redaction::PageReport& p : r.result.pages)
      removed += p.glyphs;
    EXPECT_EQ(removed, expected);
    const QString after = dir.filePath("after.pdf");
    // The list of gone words passed above was empty, so the term itself is checked here for all
    // three readers.
    for (const QString& text : {poppler_text(after), mutool_text(after), pypdf_text(after)})
      EXPECT_FALSE(text.contains(term, Qt::CaseInsensitive));
  }
}

// The replacement text in the marked content is a second copy of the word. With the glyphs gone
// but /ActualText left, a reader that prefers it would still give the word away.
TEST(Redaction, MarkedContentLosesTheActualTextOfWordsThatWent) {
  REQUIRE_PROGRAM("qpdf");
  // PDFium reads /ActualText in place of the glyphs it covers.
  const QByteArray pdf = fixtures::make_pdf({fixtures::PageSpec{
      612,
      792,
      "/Span << /ActualText (Nome segreto) /MCID 0 >> BDC BT /F1 12 Tf 72 700 Td (Segreto) Tj ET "
      "EMC\nBT /F1 12 Tf 72 650 Td (Resto) Tj ET\n",
      {}}});
  auto words = [](const QByteArray& bytes) {
    QString out;
    text_extract::for_each_page_words(bytes, QString(), {{0.0, 0.0}},
                                      [&](int, const QList<text_extract::Word>& list) {
                                        for (const text_extract::Word& w : list)
                                          out += w.text + QLatin1Char(' ');
                                      });
    return out;
  };
  QTemporaryDir dir;
  // Makes sure that the reader really takes /ActualText: "Nome" occurs nowhere in the drawn
  // glyphs. Otherwise the checks after the redaction would prove nothing about it.
  ASSERT_TRUE(words(pdf).contains("Nome segreto"));
  const redaction::Result r = redaction::apply(
      pdf, redaction::marks_of(redaction::search_hits(pdf, {{SearchRule::Term, "Segreto"}})));
  fixtures::write_file(dir.filePath("after.pdf"), r.bytes);
  const QString text = words(r.bytes);
  EXPECT_FALSE(text.contains("segreto", Qt::CaseInsensitive)) << text.toStdString();
  EXPECT_TRUE(text.contains("Resto"));
  // The section itself stays, with its structure number.
  QProcess qdf;
  // QDF mode writes streams uncompressed, and without object streams the dictionaries are plain
  // too, so the keys can be looked for directly in the bytes.
  qdf.start("qpdf", {"--qdf", "--object-streams=disable", dir.filePath("after.pdf"),
                     dir.filePath("qdf.pdf")});
  ASSERT_TRUE(qdf.waitForFinished(30000) && qdf.exitCode() == 0);
  const QByteArray plain = fixtures::read_file(dir.filePath("qdf.pdf"));
  EXPECT_TRUE(plain.contains("/MCID 0"));
  EXPECT_FALSE(plain.contains("/ActualText"));
}

// Pins down the limits at which a partly covered glyph is removed, with marks that vary in width
// first and in height afterwards.
TEST(Redaction, AGlyphGoesWhenTheMarkCoversAFifthOfItsWidthAndHalfItsHeight) {
  // "MMMM" in 20-point Helvetica at x 100: each M is 16.66 points wide; the line's glyph boxes
  // run from about 4 points below the baseline (y 700) to 18 above.
  const QByteArray pdf = fixtures::make_pdf(
      {fixtures::PageSpec{612, 792, "BT /F1 20 Tf 100 700 Td (MMMM) Tj ET\n", {}}});
  struct Case {
    const char* name;
    QRectF area; // top-left space: the baseline is at y 92
    int gone;
  };
  // From the top, the glyph boxes run from about y 74 to 96, with the middle near 85. The first
  // mark covers 1.6 of 16.66 points of width, about 10 percent, and the second 5.5, about 33
  // percent. The thin bar covers 40 and 50 percent of two letters and crosses the middle, so both
  // go although it is only 2 points high. The fourth mark stops at 78, above the middle; the last
  // reaches from 80 past the bottom and takes all four.
  const Case cases[] = {
      {"a tenth of the first M's width", QRectF(QPointF(98, 70), QPointF(101.6, 100)), 0},
      {"a third of its width", QRectF(QPointF(98, 70), QPointF(105.5, 100)), 1},
      {"a thin bar through the middle of two", QRectF(QPointF(110, 84), QPointF(125, 86)), 2},
      {"the top quarter of the line", QRectF(QPointF(90, 70), QPointF(200, 78)), 0},
      {"the lower two thirds", QRectF(QPointF(90, 80), QPointF(200, 100)), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const redaction::Result r = redaction::apply(pdf, {{0, c.area}});
    // A marked page has an entry in the report even when no glyph was removed from it, as in the
    // cases that expect 0.
    ASSERT_EQ(r.pages.size(), 1);
    EXPECT_EQ(r.pages[0].glyphs, c.gone);
  }
}
