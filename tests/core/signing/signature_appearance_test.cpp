// The visible signature as readers show it: any script reads back exactly (pdftotext), it
// draws alike in PDFium, poppler and mupdf, upright where it was placed on a turned page,
// and inside the crop box.
#include "core/platform/errors.h"
#include "core/render/render_doc.h"
#include "core/signing/pades_sign.h"
#include "core/signing/signature_appearance.h"
#include "core/signing/signature_verify.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"
#include "support/test_identities.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace {

const QString WORDS = QStringLiteral("Łukasz Żółć — Αθήνα — 東京");

// The box of the pixels darker than light grey, in pixels.
QRect ink_box(const QImage& image) {
  QRect box;
  const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
  for (int y = 0; y < grey.height(); ++y) {
    const uchar* row = grey.constScanLine(y);
    for (int x = 0; x < grey.width(); ++x)
      if (row[x] < 200)
        box = box.united(QRect(x, y, 1, 1));
  }
  return box;
}

// Mean absolute difference of the two images' grey levels (same size), 0…255.
double difference(const QImage& a, const QImage& b) {
  const QImage ga = a.convertToFormat(QImage::Format_Grayscale8);
  const QImage gb = b.convertToFormat(QImage::Format_Grayscale8);
  if (ga.size() != gb.size())
    return 255;
  double sum = 0;
  for (int y = 0; y < ga.height(); ++y)
    for (int x = 0; x < ga.width(); ++x)
      sum += std::abs(int(ga.constScanLine(y)[x]) - int(gb.constScanLine(y)[x]));
  return sum / (ga.width() * double(ga.height()));
}

QImage load(const QString& path) {
  QImage image(path);
  return image.convertToFormat(QImage::Format_RGB888);
}

class SignatureAppearance : public ::testing::Test {
protected:
  void SetUp() override { id = fixtures::self_signed_identity(dir.path(), "Mario Rossi"); }
  QByteArray sign(const QByteArray& pdf, int page, const QRectF& rect) {
    SignOptions options;
    options.reason = WORDS;
    options.location = "Roma";
    options.visible_page = page;
    options.visible_rect = rect;
    return sign_pdf(pdf, fixtures::read_file(id.p12), id.password, options);
  }
  QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
  QTemporaryDir dir;
  fixtures::TestIdentity id;
};

TEST_F(SignatureAppearance, AnyScriptReadsBackAndDrawsAlikeUprightOnATurnedPage) {
  REQUIRE_PROGRAM("pdftotext");
  REQUIRE_PROGRAM("pdftoppm");
  REQUIRE_PROGRAM("mutool");
  REQUIRE_PROGRAM("pdfsig");
  // Page 2 is turned by 90°: shown 792 wide and 612 high.
  const QByteArray in = fixtures::make_pdf({{612, 792, {}, {}}, {612, 792, {}, "/Rotate 90"}});
  const QRectF shown(QPointF(100, 100), QPointF(400, 180));
  const QByteArray out = sign(in, 1, shown);
  const QString file = path("turned.pdf");
  fixtures::write_file(file, out);
  EXPECT_TRUE(list_signatures(out).value(0).toMap().value("intact").toBool());

  QByteArray text;
  ASSERT_EQ(fixtures::run_program("pdftotext", {"-f", "2", "-l", "2", file, "-"}, &text), 0);
  const QString read = QString::fromUtf8(text);
  EXPECT_TRUE(read.contains(WORDS)) << read.toStdString();
  EXPECT_TRUE(read.contains("Mario Rossi")) << read.toStdString();

  // One pixel per point in all three readers.
  const QImage pdfium = PdfiumRenderDoc(out).render(1, 1.0);
  ASSERT_EQ(fixtures::run_program("pdftoppm", {"-r", "72", "-f", "2", "-l", "2", "-png",
                                               "-singlefile", file, path("poppler")}),
            0);
  ASSERT_EQ(
      fixtures::run_program("mutool", {"draw", "-r", "72", "-o", path("mupdf.png"), file, "2"}), 0);
  const QImage poppler = load(path("poppler.png"));
  const QImage mupdf = load(path("mupdf.png"));
  ASSERT_EQ(pdfium.size(), QSize(792, 612));
  for (const auto& [name, image] :
       {std::pair{"pdfium", pdfium}, std::pair{"poppler", poppler}, std::pair{"mupdf", mupdf}}) {
    ASSERT_EQ(image.size(), QSize(792, 612)) << name;
    // The frame lies where the box was drawn, on the page as shown.
    const QRect ink = ink_box(image);
    EXPECT_NEAR(ink.left(), 100, 2) << name;
    EXPECT_NEAR(ink.top(), 100, 2) << name;
    EXPECT_NEAR(ink.right(), 400, 2) << name;
    EXPECT_NEAR(ink.bottom(), 180, 2) << name;
    // Upright: the text rows run across the box (the first line, the signer's name, is near
    // the top-left), so the ink of the box's left half is well above its middle.
    const QRect inside = ink.adjusted(4, 4, -4, -4);
    const QRect name_box =
        ink_box(image.copy(inside.left(), inside.top(), inside.width() / 2, inside.height() / 3));
    EXPECT_GT(name_box.width(), 40) << name;
  }
  EXPECT_LT(difference(pdfium, poppler), 2.0);
  EXPECT_LT(difference(pdfium, mupdf), 2.0);
  EXPECT_LT(difference(poppler, mupdf), 2.0);

  QByteArray sig;
  fixtures::run_program("pdfsig", {file}, &sig);
  EXPECT_TRUE(sig.contains("Signature is Valid.")) << sig.toStdString();

  // The widget says how it is turned.
  QPDF doc;
  doc.processMemoryFile("s", out.constData(), size_t(out.size()));
  QPDFObjectHandle widget =
      QPDFPageDocumentHelper(doc).getAllPages()[1].getObjectHandle().getKey("/Annots").getArrayItem(
          0);
  EXPECT_EQ(widget.getKey("/MK").getKey("/R").getIntValue(), 90);
}

TEST_F(SignatureAppearance, TheBoxStaysInsideTheCropBox) {
  const QByteArray in = fixtures::make_pdf({{612, 792, {}, "/CropBox [50 50 562 742]"}});
  // Shown page: 512 × 692; the box runs past its right and bottom edges.
  const QByteArray out = sign(in, 0, QRectF(QPointF(400, 600), QPointF(600, 720)));
  QPDF doc;
  doc.processMemoryFile("s", out.constData(), size_t(out.size()));
  QPDFObjectHandle widget =
      QPDFPageDocumentHelper(doc).getAllPages()[0].getObjectHandle().getKey("/Annots").getArrayItem(
          0);
  const QPDFObjectHandle::Rectangle r = widget.getKey("/Rect").getArrayAsRectangle();
  EXPECT_DOUBLE_EQ(r.llx, 450);
  EXPECT_DOUBLE_EQ(r.lly, 50);
  EXPECT_DOUBLE_EQ(r.urx, 562);
  EXPECT_DOUBLE_EQ(r.ury, 142);
  EXPECT_THROW(sign(in, 0, QRectF(QPointF(600, 700), QPointF(700, 760))), ArgumentError);
}

TEST_F(SignatureAppearance, AnEmptyFieldOnATurnedPageIsDrawnUprightInItsOwnBox) {
  REQUIRE_PROGRAM("pdftoppm");
  // Page turned by 90°, its empty field "Witness" at [300 100 360 400] in default space:
  // on the shown page (792 × 612) that is x 100…400, y 300…360.
  const QByteArray in = fixtures::make_pdf({{612, 792, {}, "/Rotate 90"}});
  QPDF doc;
  doc.processMemoryFile("in", in.constData(), size_t(in.size()));
  QPDFObjectHandle page = doc.getAllPages()[0];
  QPDFObjectHandle widget = doc.makeIndirectObject(QPDFObjectHandle::parse(
      "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Witness) /Rect [300 100 360 400] /F 4 >>"));
  widget.replaceKey("/P", page);
  page.replaceKey("/Annots", QPDFObjectHandle::newArray({widget}));
  QPDFObjectHandle form = QPDFObjectHandle::newDictionary();
  form.replaceKey("/Fields", QPDFObjectHandle::newArray({widget}));
  doc.getRoot().replaceKey("/AcroForm", form);
  QPDFWriter w(doc);
  w.setOutputMemory();
  w.write();
  const std::shared_ptr<Buffer> buffer = w.getBufferSharedPointer();
  const QByteArray with_field(reinterpret_cast<const char*>(buffer->getBuffer()),
                              qsizetype(buffer->getSize()));
  SignOptions options;
  options.field_name = "Witness";
  const QByteArray out = sign_pdf(with_field, fixtures::read_file(id.p12), id.password, options);
  const QString file = path("field-turned.pdf");
  fixtures::write_file(file, out);
  EXPECT_TRUE(list_signatures(out).value(0).toMap().value("intact").toBool());
  ASSERT_EQ(
      fixtures::run_program("pdftoppm", {"-r", "72", "-png", "-singlefile", file, path("field")}),
      0);
  const QImage image = load(path("field.png"));
  const QRect ink = ink_box(image);
  EXPECT_NEAR(ink.left(), 100, 2);
  EXPECT_NEAR(ink.top(), 300, 2);
  EXPECT_NEAR(ink.right(), 400, 2);
  EXPECT_NEAR(ink.bottom(), 360, 2);
  // Upright: the signer's name runs along the top of the box, not down its side.
  const QRect inside = ink.adjusted(4, 4, -4, -4);
  const QRect name_box =
      ink_box(image.copy(inside.left(), inside.top(), inside.width() / 2, inside.height() / 3));
  EXPECT_GT(name_box.width(), 40);
  EXPECT_LT(name_box.height(), 20);
}

TEST(ShownRect, EveryTurnMapsTheShownCornerBack) {
  const QRectF crop(QPointF(10, 20), QPointF(610, 820)); // 600 × 800
  const QRectF shown(QPointF(30, 40), QPointF(130, 90));
  const struct {
    int rotate;
    QRectF expected;
  } cases[] = {
      {0, QRectF(QPointF(40, 730), QPointF(140, 780))},
      {90, QRectF(QPointF(50, 50), QPointF(100, 150))},
      {180, QRectF(QPointF(480, 60), QPointF(580, 110))},
      {270, QRectF(QPointF(520, 690), QPointF(570, 790))},
      {-90, QRectF(QPointF(520, 690), QPointF(570, 790))},
  };
  for (const auto& c : cases)
    EXPECT_EQ(signing::shown_rect_to_pdf(shown, crop, c.rotate), c.expected) << c.rotate;
}

} // namespace
