// The bake: warnings, drawing order, untouched models, layers only where needed, and what
// the poppler and qpdf tools say of the result.
#include "bake_test_util.h"

#include "core/export/bake_output.h"
#include "core/export/pdfcanvas/font_registry.h"
#include "core/fonts/font_catalogue.h"
#include "core/fonts/font_metrics.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

using baketest::list;
using baketest::textbox;

namespace {

// The rect reads x0, y0, x1, y1 in points from the page's top-left corner, and the colour parts
// run from 0 to 1. A dot in {10, 10, 30, 30} is therefore sampled at (20, 20).
QVariantMap dot(QVariantList rect, QVariantList color) {
  return {{"type", "stamp"}, {"kind", "dot"}, {"rect", rect}, {"color", color}, {"width", 2.0}};
}

// Scale 1.0 gives one pixel per point, so record coordinates serve directly as pixel coordinates,
// with y growing downwards; fractions are cut off. The page counts from 0 here, whereas
// baketest::page_text counts from 1.
QColor center(const QByteArray& pdf, int page, double x, double y) {
  const QImage img = render_pdf_page(pdf, page, 1.0);
  return img.pixelColor(int(x), int(y));
}

TEST(Bake, TruncationWarnsOnceAndKeepsTheLinesAbove) {
  auto doc = baketest::blank_doc(1, 300, 200);
  const QString text = QStringLiteral("riga uno\nriga due\nriga tre\nriga quattro\nriga cinque");
  // Baselines at 161 + 1 + a·12 and then every (a − d)·12; only those at most 198 are drawn.
  const double y0 = 161;
  doc->set_page_items(0, {textbox(list({10, y0, 200, 199}), text)});
  QStringList warnings;
  const QByteArray out = bake_bytes(*doc, {}, true, &warnings);
  // However many lines are dropped, one warning is expected. It quotes the first 30 characters of
  // the whole text, line breaks included: the first three lines with their breaks take 27, so the
  // quote ends in the "rig" of the fourth.
  EXPECT_EQ(warnings,
            QStringList{QStringLiteral("Pagina 1: testo troncato ('%1…')").arg(text.left(30))});
  const double a = font_ascender("Arial"), d = font_descender("Arial");
  int expected = 0;
  // Counts the lines that fit from the font's own metrics, so the test does not depend on one font
  // file. With an ascender of 0.9 and a descender of -0.2 the baselines would be 172.8, 186.0 and
  // 199.2, and two lines would fit.
  for (double b = y0 + 1 + a * 12; b <= 198; b += (a - d) * 12)
    ++expected;
  // With no line above the limit, the check for "riga uno" below would have nothing to find.
  ASSERT_GE(expected, 1);
  const QString drawn = baketest::page_text(out);
  // The string is null when pdftotext could not be run; run_on has already recorded a failure by
  // then, so the text checks are skipped rather than adding misleading ones.
  if (!drawn.isNull()) {
    EXPECT_TRUE(drawn.contains("riga uno"));
    EXPECT_EQ(drawn.contains("riga due"), expected >= 2);
    EXPECT_FALSE(drawn.contains("riga cinque"));
  }
}

// Covers the case where not even the first baseline fits. Empty text still counts as one line, so
// it warns when its box starts too low, although there is nothing to draw.
TEST(Bake, FirstBaselineBelowTheLimit) {
  struct Case {
    const char* name;
    QString text;
    double y0;
    bool warns;
  };
  const std::vector<Case> cases = {
      {"empty text high up: nothing, no warning", "", 20, false},
      {"empty text too low: warns", "", 190, true},
      {"text too low: nothing drawn, warns", "basso", 190, true},
  };
  for (const Case& c : cases) {
    auto doc = baketest::blank_doc(1, 300, 200);
    // Each box is 14 points high. From y0 = 190 it reaches 204, and with an ascender of 0.9 the
    // baseline would be at 201.8: inside the box but past 198, so the limit that makes it warn is
    // tied to the 200-point page and not to the box.
    doc->set_page_items(0, {textbox(list({10, c.y0, 200, c.y0 + 14}), c.text)});
    QStringList warnings;
    const QByteArray out = bake_bytes(*doc, {}, true, &warnings);
    EXPECT_EQ(warnings.size(), c.warns ? 1 : 0) << c.name;
    EXPECT_FALSE(baketest::page_text(out).contains("basso")) << c.name;
  }
}

TEST(Bake, MissingAssetAndBrokenRecordsAreWarningsNotFailures) {
  auto doc = baketest::blank_doc(3);
  // A text box without a rect cannot be placed. The dot after it in the same list shows that one
  // bad record does not stop the rest of the page.
  doc->set_page_items(0, {QVariantMap{{"type", "textbox"}, {"text", "senza rettangolo"}},
                          dot(list({10, 10, 30, 30}), list({1, 0, 0}))});
  // The stroke holds a single number, which is not enough for one x, y point.
  doc->set_page_items(1, {QVariantMap{{"type", "ink"}, {"strokes", QVariantList{list({1})}}}});
  doc->set_page_items(2, {QVariantMap{{"type", "image"},
                                      {"rect", list({10, 10, 60, 60})},
                                      {"asset", "sig_0badf00d.png"}}});
  // This asset is present under its name but its bytes are no image, so it takes a different way
  // to fail from the absent asset of page 3.
  AssetMap assets{{"non_una_immagine.png", QByteArray("testo")}};
  // The list passed in stands for the whole page, so the ink record is put back in front of the
  // new image. That order also fixes the order of the two warnings for page 2.
  doc->set_page_items(1, doc->page(1).items +
                             QVariantList{QVariantMap{{"type", "image"},
                                                      {"rect", list({0, 0, 9, 9})},
                                                      {"asset", "non_una_immagine.png"}}});
  QStringList warnings;
  const QByteArray out = bake_bytes(*doc, assets, true, &warnings);
  // Stops here on a wrong count, because the lines below index the list directly. The order
  // expected is by page, then by record within the page.
  ASSERT_EQ(warnings.size(), 4) << warnings.join("\n").toStdString();
  EXPECT_TRUE(warnings[0].startsWith("Pagina 1: elemento 'textbox' non esportato ("));
  EXPECT_TRUE(warnings[1].startsWith("Pagina 2: elemento 'ink' non esportato ("));
  EXPECT_TRUE(warnings[2].startsWith("Pagina 2: elemento 'image' non esportato ("));
  // A missing asset has a message of its own, naming the file instead of the record type, and is
  // compared in full; the others are matched only up to the bracket, where the reason begins.
  EXPECT_EQ(warnings[3], "Pagina 3: immagine 'sig_0badf00d.png' mancante");
  // The record after the broken one is still drawn.
  EXPECT_EQ(center(out, 0, 20, 20), QColor(255, 0, 0));
}

TEST(Bake, RecordsThatCannotBeDrawnAreNamedNotSkippedInSilence) {
  // An unknown or misspelt type, a type that is no text, a text that is an object and a comb
  // without a pitch each give their warning; the good record beside them is drawn.
  auto doc = baketest::blank_doc(1);
  doc->set_page_items(
      0,
      {QVariantMap{{"type", "txtbox"}, {"rect", list({10, 10, 90, 30})}},
       QVariantMap{{"type", 5}, {"rect", list({10, 10, 90, 30})}},
       QVariantMap{
           {"type", "textbox"}, {"rect", list({10, 40, 90, 60})}, {"text", QVariantMap{{"a", 1}}}},
       QVariantMap{
           {"type", "combtext"}, {"rect", list({10, 70, 90, 90})}, {"text", "123"}, {"pitch", 0}},
       dot(list({10, 10, 30, 30}), list({1, 0, 0}))});
  QStringList warnings;
  const QByteArray out = bake_bytes(*doc, {}, true, &warnings);
  ASSERT_EQ(warnings.size(), 4) << warnings.join("\n").toStdString();
  EXPECT_TRUE(warnings[0].startsWith("Pagina 1: elemento 'txtbox' non esportato ("));
  // The type is the number 5, and the warning is expected to show it as text, so that the user can
  // still tell which record was left out.
  EXPECT_TRUE(warnings[1].startsWith("Pagina 1: elemento '5' non esportato ("));
  EXPECT_TRUE(warnings[2].startsWith("Pagina 1: elemento 'textbox' non esportato ("));
  EXPECT_TRUE(warnings[3].startsWith("Pagina 1: elemento 'combtext' non esportato ("));
  // The dot is last in the list, after all four refused records, so its colour shows that the page
  // was drawn to the end.
  EXPECT_EQ(center(out, 0, 20, 20), QColor(255, 0, 0));
}

TEST(Bake, RecordsAreDrawnInListOrder) {
  auto doc = baketest::blank_doc(1);
  // Both dots fill the same rect, so the colour at the centre tells which was drawn last.
  const QVariantMap red = dot(list({10, 10, 50, 50}), list({1, 0, 0}));
  const QVariantMap blue = dot(list({10, 10, 50, 50}), list({0, 0, 1}));
  doc->set_page_items(0, {red, blue});
  EXPECT_EQ(center(bake_bytes(*doc, {}), 0, 30, 30), QColor(0, 0, 255));
  doc->set_page_items(0, {blue, red}); // e.g. red restored by an undo, appended at the end
  EXPECT_EQ(center(bake_bytes(*doc, {}), 0, 30, 30), QColor(255, 0, 0));
}

// Names in the page's /XObject resources.
QStringList xobject_names(const QByteArray& pdf, int page) {
  QPDF q;
  // QPDF reads from the given memory without taking it over, so the bytes must outlive q; here the
  // caller's array does.
  q.processMemoryFile("x", pdf.constData(), size_t(pdf.size()));
  auto pages = QPDFPageDocumentHelper(q).getAllPages();
  // getAttribute also finds resources inherited from the page tree, which a plain getKey on the
  // page would miss. The false asks it not to copy a shared dictionary, as this is only a reading.
  QPDFObjectHandle xo = pages.at(size_t(page)).getAttribute("/Resources", false).getKey("/XObject");
  QStringList out;
  // A page without /XObject yields a null object here, and the function then returns an empty
  // list.
  if (xo.isDictionary())
    for (const std::string& k : xo.getKeys())
      out.append(QString::fromStdString(k));
  return out;
}

// Form fields are not part of the drawn layer: page 0 has only a field and page 1 has nothing, so
// neither may gain an XObject. Page 2 has a dot beside its field and gets exactly one.
TEST(Bake, LayersOnlyOnPagesWithDrawableRecordsAndModelsUntouched) {
  auto doc = baketest::blank_doc(3);
  const QVariantMap field{
      {"type", "field"}, {"ft", "text"}, {"name", "nome"}, {"rect", list({10, 10, 100, 30})}};
  doc->set_page_items(0, {field});
  doc->set_page_items(2, {dot(list({10, 10, 30, 30}), list({0, 0, 0})), field});
  // Copies of the records, the bytes and the generation are taken before the bake and compared at
  // the end, so any change the bake made to the live document would show.
  const QVariantList before0 = doc->page(0).items, before2 = doc->page(2).items;
  const QByteArray working = doc->tobytes();
  const int generation = doc->generation();

  const QByteArray out = bake_bytes(*doc, {});
  EXPECT_TRUE(xobject_names(out, 0).isEmpty());
  EXPECT_TRUE(xobject_names(out, 1).isEmpty());
  EXPECT_EQ(xobject_names(out, 2).size(), 1);
  EXPECT_EQ(center(out, 2, 20, 20), QColor(0, 0, 0));

  const QMap<int, QVariantList> fields = fields_per_page(*doc);
  // Only pages that hold fields appear as keys, so page 1 is absent, and the dot of page 2 is
  // filtered out of its list.
  EXPECT_EQ(fields.keys(), (QList<int>{0, 2}));
  EXPECT_EQ(fields[2], QVariantList{field});

  EXPECT_EQ(doc->page(0).items, before0);
  EXPECT_EQ(doc->page(2).items, before2);
  EXPECT_EQ(doc->tobytes(), working);
  EXPECT_EQ(doc->generation(), generation);
}

TEST(Bake, AnImageOnEveryPageIsWrittenOnce) {
  QImage img(8, 8, QImage::Format_ARGB32);
  // Alpha 128 makes this image need a soft mask, while the green one below is opaque and needs
  // none. Six placements over three pages should therefore leave two images and one mask in the
  // file.
  img.fill(QColor(255, 0, 0, 128));
  QByteArray png;
  QBuffer buf(&png);
  // QImage::save needs a device open for writing; the PNG bytes end up in the array behind the
  // buffer.
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  QImage other(8, 8, QImage::Format_RGB32);
  other.fill(Qt::green);
  QByteArray png2;
  QBuffer buf2(&png2);
  buf2.open(QIODevice::WriteOnly);
  other.save(&buf2, "PNG");
  const AssetMap assets{{"a.png", png}, {"b.png", png2}};
  auto doc = baketest::blank_doc(3);
  for (int i = 0; i < 3; ++i)
    doc->set_page_items(
        i, {QVariantMap{{"type", "image"}, {"rect", list({10, 10, 50, 50})}, {"asset", "a.png"}},
            QVariantMap{{"type", "image"}, {"rect", list({60, 10, 90, 40})}, {"asset", "b.png"}}});
  const QByteArray out = bake_bytes(*doc, assets);
  QPDF q;
  q.processMemoryFile("x", out.constData(), size_t(out.size()));
  // A soft mask is itself an image XObject, in DeviceGray, so the colour space is what separates
  // masks from pictures in this count.
  int images = 0, masks = 0;
  for (QPDFObjectHandle o : q.getAllObjects())
    if (o.isStream() && o.getDict().getKey("/Subtype").isNameAndEquals("/Image"))
      (o.getDict().getKey("/ColorSpace").isNameAndEquals("/DeviceGray") ? masks : images)++;
  EXPECT_EQ(images, 2);
  EXPECT_EQ(masks, 1);
  // A JPEG asset goes in as it is.
  QImage photo(16, 16, QImage::Format_RGB32);
  photo.fill(QColor(0, 0, 200));
  QByteArray jpeg;
  QBuffer jbuf(&jpeg);
  jbuf.open(QIODevice::WriteOnly);
  photo.save(&jbuf, "JPEG", 90);
  // Only page 0 changes. Pages 1 and 2 still refer to a.png and b.png, which is why the next bake
  // is given all three assets.
  doc->set_page_items(
      0, {QVariantMap{{"type", "image"}, {"rect", list({10, 10, 50, 50})}, {"asset", "c.jpg"}}});
  const QByteArray with_jpeg = bake_bytes(*doc, {{"c.jpg", jpeg}, {"a.png", png}, {"b.png", png2}});
  QPDF j;
  j.processMemoryFile("j", with_jpeg.constData(), size_t(with_jpeg.size()));
  // The raw stream is the data before any filter is undone. Equal length with the JPEG file is
  // taken as the sign that it was not encoded again.
  bool kept = false;
  for (QPDFObjectHandle o : j.getAllObjects())
    if (o.isStream() && o.getDict().getKey("/Filter").isNameAndEquals("/DCTDecode"))
      kept = kept || o.getRawStreamData()->getSize() == size_t(jpeg.size());
  EXPECT_TRUE(kept);
  for (int i = 0; i < 3; ++i) {
    const QImage page = render_pdf_page(out, i, 1.0);
    EXPECT_EQ(page.pixelColor(75, 25), QColor(0, 255, 0)) << i;
    // Red at alpha 128 over white leaves 255 · (1 − 128/255) = 127 of green; without the mask it
    // would be 0.
    EXPECT_NEAR(page.pixelColor(30, 30).green(), 127, 3) << i;
  }
}

TEST(Bake, PagesSharingResourcesGetTheirOwnLayerNames) {
  QPDF q;
  q.emptyPDF();
  // One indirect dictionary serves both pages. If the bake added layer names to it in place, each
  // page would list both layers, and the counts of 1 below would become 2.
  QPDFObjectHandle shared =
      q.makeIndirectObject(QPDFObjectHandle::parse("<< /XObject << >> /ProcSet [/PDF] >>"));
  for (int i = 0; i < 2; ++i) {
    QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 200 200] >>");
    page.replaceKey("/Resources", shared);
    page.replaceKey("/Contents", q.makeIndirectObject(QPDFObjectHandle::newStream(&q, "")));
    // The false appends the page after the existing ones, so page order follows i.
    QPDFPageDocumentHelper(q).addPage(QPDFPageObjectHelper(q.makeIndirectObject(page)), false);
  }
  QPDFWriter w(q);
  w.setOutputMemory();
  w.write();
  auto buffer = w.getBufferSharedPointer();
  PdfDocument doc;
  // The QByteArray constructor copies the bytes, so the document does not depend on the writer's
  // buffer.
  doc.open_bytes(
      QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize())));
  doc.set_page_items(0, {dot(list({10, 10, 30, 30}), list({1, 0, 0}))});
  doc.set_page_items(1, {dot(list({100, 100, 140, 140}), list({0, 0, 1}))});
  const QByteArray out = bake_bytes(doc, {});
  EXPECT_EQ(xobject_names(out, 0).size(), 1);
  EXPECT_EQ(xobject_names(out, 1).size(), 1);
  EXPECT_EQ(center(out, 0, 20, 20), QColor(255, 0, 0));
  // Each page is also sampled where the other page has its dot; white there shows that the layers
  // were not mixed up.
  EXPECT_EQ(center(out, 0, 120, 120), QColor(255, 255, 255));
  EXPECT_EQ(center(out, 1, 120, 120), QColor(0, 0, 255));
  EXPECT_EQ(center(out, 1, 20, 20), QColor(255, 255, 255));
}

TEST(Bake, RecoveredFileWithoutSizeInItsTrailerExportsSound) {
  // No cross-reference table and a trailer without /Size: opened by recovery.
  const QByteArray damaged =
      "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R]"
      "/Count 1>>endobj\n3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\n"
      "trailer<</Root 1 0 R>>\n%%EOF\n";
  PdfDocument doc;
  doc.open_bytes(damaged);
  doc.set_page_items(0, {dot(list({10, 10, 30, 30}), list({0, 0, 1}))});
  const QByteArray out = bake_bytes(doc, {});
  const baketest::Tool check = baketest::run_on("qpdf", {"--check", "{}"}, out);
  ASSERT_TRUE(check.found);
  // qpdf --check exits with 0 only when it has neither errors nor warnings, so a file that still
  // needs recovery would fail here too.
  EXPECT_EQ(check.code, 0) << check.out.toStdString();
  EXPECT_EQ(center(out, 0, 20, 20), QColor(0, 0, 255));
}

TEST(Bake, ExistingContentKeepsItsStateAndStaysBelow) {
  // The page leaves a red fill colour and a thick line behind (no q/Q of its own): the
  // overlay must still draw with its own colours, over the page's square.
  fixtures::PageSpec page;
  page.width = 200;
  page.height = 200;
  // The closing cm halves the scale for whatever follows. Drawn under it, the dot would shrink and
  // move towards the bottom-left corner, its centre going from (100, 100) to (50, 150) from the
  // top, and the sample at (100, 100) would stay red.
  page.content = "1 0 0 rg 20 w 0 0 200 200 re f 0.5 0 0 0.5 0 0 cm";
  PdfDocument doc;
  doc.open_bytes(fixtures::make_pdf({page}));
  doc.set_page_items(0, {dot(list({80, 80, 120, 120}), list({0, 0, 1}))});
  const QByteArray out = bake_bytes(doc, {});
  EXPECT_EQ(center(out, 0, 100, 100), QColor(0, 0, 255));
  EXPECT_EQ(center(out, 0, 10, 10), QColor(255, 0, 0));
}

TEST(Bake, FontsEmbeddedAsSubsetsTextExtractableFileSound) {
  auto doc = baketest::blank_doc(1, 400, 300);
  doc->set_page_items(
      0, {textbox(list({10, 10, 380, 60}), QStringLiteral("Perché è già così"), 12, "Arial"),
          textbox(list({10, 80, 380, 120}), QStringLiteral("Più forte"), 14,
                  "Times New Roman Grassetto"),
          QVariantMap{{"type", "combtext"},
                      {"rect", list({10, 150, 150, 170})},
                      {"text", "RSSMRA"},
                      {"font", "Courier New"},
                      {"size", 12.0},
                      {"pitch", 14.0}}});
  QStringList warnings;
  const QByteArray out = bake_bytes(*doc, {}, true, &warnings);
  EXPECT_TRUE(warnings.isEmpty());

  const baketest::Tool fonts = baketest::run_on("pdffonts", {"{}"}, out);
  ASSERT_TRUE(fonts.found);
  // The blank fixture names a Helvetica of its own; the overlay fonts are the others.
  const QStringList rows = fonts.out.split('\n', Qt::SkipEmptyParts)
                               .mid(2)
                               .filter(QRegularExpression("^(?!Helvetica )"));
  // One row for each font used: Arial, the bold Times and the Courier of the comb text.
  ASSERT_EQ(rows.size(), 3) << fonts.out.toStdString();
  for (const QString& row : rows) {
    const QStringList cols = row.simplified().split(' ');
    // name type... emb sub uni object generation
    ASSERT_GE(cols.size(), 7) << row.toStdString();
    // A subset font's name begins with a tag of six capital letters and a plus sign.
    EXPECT_TRUE(QRegularExpression("^[A-Z]{6}\\+").match(cols[0]).hasMatch()) << row.toStdString();
    // Columns are counted from the end because the font type may contain spaces. The last five are
    // emb, sub, uni, object and generation, so size − 5 is emb and size − 4 is sub.
    EXPECT_EQ(cols[cols.size() - 5], "yes") << "embedded: " << row.toStdString();
    EXPECT_EQ(cols[cols.size() - 4], "yes") << "subset: " << row.toStdString();
  }
  const QString text = baketest::page_text(out);
  EXPECT_TRUE(text.contains(QStringLiteral("Perché è già così"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Più forte"))) << text.toStdString();
  // The comb sets its letters 14 points apart at size 12, so pdftotext may read the gaps as
  // spaces; both readings are accepted.
  EXPECT_TRUE(text.contains("R S S M R A") || text.contains("RSSMRA")) << text.toStdString();

  const baketest::Tool check = baketest::run_on("qpdf", {"--check", "{}"}, out);
  ASSERT_TRUE(check.found);
  EXPECT_EQ(check.code, 0) << check.out.toStdString();
}

TEST(Bake, FontRegisteredOnceUnderTheNameOfItsFile) {
  const QString name = rl_font("Times New Roman Grassetto");
  EXPECT_TRUE(name.startsWith("F_")) << name.toStdString();
  EXPECT_TRUE(pdfcanvas::is_font_registered(name));
  const auto first = pdfcanvas::registered_font(name);
  // Asking again for the same key must give the same name and, below, the same registered font,
  // not a second one loaded from the file.
  EXPECT_EQ(rl_font("Times New Roman Grassetto"), name);
  EXPECT_EQ(pdfcanvas::registered_font(name), first);
  EXPECT_EQ(first->path(), QFileInfo(font_file("Times New Roman Grassetto")).absoluteFilePath());
}

// Keys that differ only in punctuation from a real one resolve to the default font's file:
// whatever the order of registration, each key draws with the file it resolves to, so a box
// in "Times-New-Roman" does not turn later "Times New Roman" boxes into the default font.
TEST(Bake, KeysDifferingOnlyInPunctuationKeepTheirOwnFiles) {
  // The first order registers the odd key before the real one, the second puts it between two real
  // ones, so a mix-up in either direction would show.
  for (const QStringList& order : {QStringList{"Times-New-Roman", "Times New Roman"},
                                   QStringList{"Arial Grassetto", "Arial-Grassetto", "Arial"}}) {
    for (const QString& key : order) {
      SCOPED_TRACE(key.toStdString());
      const QString name = rl_font(key);
      EXPECT_EQ(pdfcanvas::registered_font(name)->path(),
                QFileInfo(font_file(key)).absoluteFilePath());
    }
  }
  // Names follow the file and not the key: two files give two names, and two keys that resolve to
  // one file share a name.
  EXPECT_NE(rl_font("Times-New-Roman"), rl_font("Times New Roman"));
  EXPECT_EQ(rl_font("Times-New-Roman"), rl_font(DEFAULT_FONT())); // same file, same name

  auto doc = baketest::blank_doc(1, 400, 200);
  doc->set_page_items(0, {textbox(list({10, 10, 380, 40}), "prima", 12, "Times-New-Roman"),
                          textbox(list({10, 60, 380, 90}), "seconda", 12, "Times New Roman")});
  const QByteArray out = bake_bytes(*doc, {});
  const baketest::Tool fonts = baketest::run_on("pdffonts", {"{}"}, out);
  ASSERT_TRUE(fonts.found);
  // The subset tag is cut off before counting, so this counts distinct font names. Were both boxes
  // drawn with the default font, only one would remain.
  QSet<QString> subsets;
  for (const QString& row : fonts.out.split('\n', Qt::SkipEmptyParts).mid(2))
    if (row.contains('+'))
      subsets.insert(row.simplified().split(' ').first().section('+', 1));
  EXPECT_EQ(subsets.size(), 2) << fonts.out.toStdString();
}

TEST(Bake, BakePdfWritesTheFileAndBakedCopyLeavesNoTemporary) {
  auto doc = baketest::blank_doc(2);
  doc->set_page_items(1, {dot(list({10, 10, 30, 30}), list({0, 0, 0}))});
  QTemporaryDir dir;
  const QString path = dir.filePath("uscita.pdf");
  EXPECT_TRUE(bake_pdf(*doc, path, {}).isEmpty());
  const QByteArray written = fixtures::read_file(path);
  EXPECT_TRUE(written.startsWith("%PDF-"));
  EXPECT_EQ(center(written, 1, 20, 20), QColor(0, 0, 0));

  // Compared with the listing after the call instead of with an empty list, so that files already
  // in the temporary folder do not fail the test.
  const QStringList before = QDir::temp().entryList({"morvena_*.pdf"}, QDir::Files);
  const QByteArray copy = baked_copy(*doc, {});
  EXPECT_EQ(center(copy, 1, 20, 20), QColor(0, 0, 0));
  EXPECT_EQ(QDir::temp().entryList({"morvena_*.pdf"}, QDir::Files), before);
}

} // namespace

namespace {

QVariantMap highlight(QVariantList rect, QVariantList color) {
  return {{"type", "highlight"}, {"rect", rect}, {"color", color}};
}

} // namespace

TEST(Bake, HighlightsLieUnderEveryOtherRecordWhateverTheirOrder) {
  auto doc = baketest::blank_doc(1);
  // A blue dot, then a highlight recorded after it, then a red one recorded later still:
  // the editor shows both dots over the highlights, so the dots' centres stay pure.
  doc->set_page_items(0, {dot(list({10, 10, 50, 50}), list({0, 0, 1})),
                          highlight(list({0, 0, 120, 60}), list({1, 1, 0})),
                          dot(list({60, 10, 100, 50}), list({1, 0, 0})),
                          highlight(list({0, 0, 120, 60}), list({0, 0, 1}))});
  const QByteArray out = bake_bytes(*doc, {});
  // This dot is recorded before both highlights and lies inside them. Drawn in plain list order it
  // would be covered and tinted by both.
  EXPECT_EQ(center(out, 0, 30, 30), QColor(0, 0, 255));
  EXPECT_EQ(center(out, 0, 80, 30), QColor(255, 0, 0));
  // The highlights among themselves keep their order: the blue one is over the yellow
  // (the other way round the red channel would exceed the blue).
  const QColor tint = center(out, 0, 110, 55);
  EXPECT_GT(tint.blue(), tint.red() + 20) << tint.name().toStdString();
}

TEST(Bake, OneSubsetPerFontForTheWholeDocument) {
  auto doc = baketest::blank_doc(20);
  for (int i = 0; i < 20; ++i)
    doc->set_page_items(
        i, {textbox(list({10, 10, 280, 40}), QStringLiteral("Pagina %1 di venti").arg(i + 1)),
            textbox(list({10, 60, 280, 90}), QStringLiteral("Più forte"), 14,
                    "Times New Roman Grassetto")});
  const QByteArray out = bake_bytes(*doc, {});
  QPDF q;
  q.processMemoryFile("x", out.constData(), size_t(out.size()));
  int programs = 0;
  // /Length1 marks the stream of an embedded TrueType font program. Two are expected for the whole
  // file, where one subset per page and font would give 40.
  for (QPDFObjectHandle o : q.getAllObjects())
    if (o.isStream() && o.getDict().hasKey("/Length1"))
      ++programs;
  EXPECT_EQ(programs, 2);

  const baketest::Tool fonts = baketest::run_on("pdffonts", {"{}"}, out);
  ASSERT_TRUE(fonts.found);
  // Here the tag stays part of the name, so two separate subsets of the same font would count as
  // two.
  QSet<QString> subsets;
  for (const QString& row : fonts.out.split('\n', Qt::SkipEmptyParts).mid(2))
    if (row.contains('+'))
      subsets.insert(row.simplified().split(' ').first());
  EXPECT_EQ(subsets.size(), 2) << fonts.out.toStdString();
  // Every page's text is still there, drawn from the shared subset.
  for (int page : {1, 7, 20}) {
    const QString text = baketest::page_text(out, page);
    EXPECT_TRUE(text.contains(QStringLiteral("Pagina %1 di venti").arg(page))) << page;
    EXPECT_TRUE(text.contains(QStringLiteral("Più forte"))) << page;
  }
  const baketest::Tool check = baketest::run_on("qpdf", {"--check", "{}"}, out);
  EXPECT_EQ(check.code, 0) << check.out.toStdString();
}

TEST(Bake, DecodedImagesAreStoredWithPngPredictors) {
  // A smooth gradient: the kind of picture a PNG keeps small and plain Flate does not.
  QImage img(256, 256, QImage::Format_RGB32);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      img.setPixel(x, y, qRgb(x, y, (x + y) / 2));
  QByteArray png;
  QBuffer buf(&png);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  auto doc = baketest::blank_doc(1);
  doc->set_page_items(
      0, {QVariantMap{{"type", "image"}, {"rect", list({0, 0, 256, 256})}, {"asset", "g.png"}}});
  const QByteArray out = bake_bytes(*doc, {{"g.png", png}});
  QPDF q;
  q.processMemoryFile("x", out.constData(), size_t(out.size()));
  int found = 0;
  for (QPDFObjectHandle o : q.getAllObjects()) {
    // Fonts, page contents and the layer itself are streams too; only image XObjects matter here.
    if (!o.isStream() || !o.getDict().getKey("/Subtype").isNameAndEquals("/Image"))
      continue;
    ++found;
    EXPECT_TRUE(o.getDict().getKey("/Filter").isNameAndEquals("/FlateDecode"));
    // Predictor 15 means PNG filtering with the filter chosen row by row, which turns a smooth
    // gradient into small, repetitive differences before Flate.
    EXPECT_EQ(o.getDict().getKey("/DecodeParms").getKey("/Predictor").getIntValue(), 15);
    // The bound is relative to the PNG, because the exact size depends on the compressor. The
    // unpacked pixels would be 256 · 256 · 3 = 196608 bytes.
    EXPECT_LT(qsizetype(o.getRawStreamData()->getSize()), png.size() * 2);
  }
  // The source image has no alpha channel, so no mask may be added to the count.
  EXPECT_EQ(found, 1);
  const QImage page = render_pdf_page(out, 0, 1.0);
  // The image is placed at one point per pixel from the top-left corner, so page pixel (200, 100)
  // shows image pixel (200, 100), with red 200 and green 100. A predictor undone wrongly would
  // shift these values.
  EXPECT_NEAR(page.pixelColor(200, 100).red(), 200, 3);
  EXPECT_NEAR(page.pixelColor(200, 100).green(), 100, 3);
}
