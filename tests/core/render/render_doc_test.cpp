// The PDFium renderer: pixel size, colour order, forms, failures, engine selection.
#include "core/platform/errors.h"
#include "core/render/render_doc.h"
#include "support/pdf_fixtures.h"

#include <QColor>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace {

// One 612 x 792 page whose only content is a text field widget at [100 600 300 650]; the
// widget's normal appearance fills its box with `fill` (an "r g b rg" operator).
QByteArray form_pdf(const std::string& fill) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle ap = QPDFObjectHandle::newStream(&pdf, fill + " 0 0 200 50 re f\n");
  ap.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  ap.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  ap.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 200 50]"));
  QPDFObjectHandle widget = pdf.makeIndirectObject(
      QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Widget /FT /Tx /T (nome) /V (Rossi) /F 4 "
                              "/Rect [100 600 300 650] >>"));
  QPDFObjectHandle apdict = QPDFObjectHandle::newDictionary();
  apdict.replaceKey("/N", ap);
  widget.replaceKey("/AP", apdict);
  QPDFObjectHandle page = pdf.makeIndirectObject(
      QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] /Resources << >> >>"));
  page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, std::string()));
  page.replaceKey("/Annots", QPDFObjectHandle::newArray({widget}));
  QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
  widget.replaceKey("/P", page);
  QPDFObjectHandle acro = QPDFObjectHandle::newDictionary();
  acro.replaceKey("/Fields", QPDFObjectHandle::newArray({widget}));
  pdf.getRoot().replaceKey("/AcroForm", pdf.makeIndirectObject(acro));
  QPDFWriter w(pdf);
  w.setOutputMemory();
  w.write();
  auto buf = w.getBufferSharedPointer();
  return QByteArray(reinterpret_cast<const char*>(buf->getBuffer()),
                    static_cast<qsizetype>(buf->getSize()));
}

} // namespace

TEST(PdfiumRenderDoc, LetterPageAtScaleTwoIsRgb888TwiceTheSizeOnWhite) {
  PdfiumRenderDoc doc(fixtures::blank_pdf(612, 792));
  EXPECT_EQ(doc.name(), "pdfium");
  EXPECT_EQ(doc.page_count(), 1);
  EXPECT_EQ(doc.page_size(0), QSizeF(612, 792));
  const QImage img = doc.render(0, 2.0);
  EXPECT_EQ(img.size(), QSize(1224, 1584));
  EXPECT_EQ(img.format(), QImage::Format_RGB888);
  EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::white));
  EXPECT_EQ(img.pixelColor(1223, 1583), QColor(Qt::white));
}

TEST(PdfiumRenderDoc, SizesRoundUpAndColoursComeOutInRgbOrder) {
  // A red square in the upper-left quarter and a blue one in the lower-right, in PDF space.
  const QByteArray pdf = fixtures::make_pdf(
      {{200.5, 100.25, "1 0 0 rg 0 50 100 50 re f 0 0 1 rg 100 0 100 50 re f", {}}});
  PdfiumRenderDoc doc(pdf);
  struct Case {
    double scale;
    QSize size;
  };
  // 200.5 * 3 = 601.5 -> 602; 100.25 * 3 = 300.75 -> 301. Odd widths make the bitmap's
  // rows longer than 3 bytes per pixel, which only an explicit stride reads right.
  for (const Case& c : {Case{1.0, {201, 101}}, Case{3.0, {602, 301}}, Case{0.5, {101, 51}}}) {
    SCOPED_TRACE(c.scale);
    const QImage img = doc.render(0, c.scale);
    ASSERT_EQ(img.size(), c.size);
    const int w = img.width(), h = img.height();
    EXPECT_EQ(img.pixelColor(w / 4, h / 4), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(3 * w / 4, 3 * h / 4), QColor(0, 0, 255));
    EXPECT_EQ(img.pixelColor(3 * w / 4, h / 4), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(w / 4, h - 1 - h / 4), QColor(Qt::white));
  }
  // A thumbnail scale computed from a fractional width lands on the wanted pixel count.
  PdfiumRenderDoc a4(fixtures::blank_pdf(595.276, 841.89));
  EXPECT_EQ(a4.render(0, 300 / 595.276).width(), 300);
}

TEST(PdfiumRenderDoc, DrawsAcroFormFieldAppearance) {
  PdfiumRenderDoc doc(form_pdf("0.9 0.1 0.1 rg"));
  EXPECT_TRUE(doc.has_forms());
  const QImage img = doc.render(0, 1.0);
  // The widget covers x 100…300 and, from the top, y 142…192.
  const QColor inside = img.pixelColor(200, 167);
  EXPECT_GT(inside.red(), 200);
  EXPECT_LT(inside.green(), 60);
  EXPECT_LT(inside.blue(), 60);
  EXPECT_EQ(img.pixelColor(50, 167), QColor(Qt::white));
  EXPECT_EQ(img.pixelColor(200, 300), QColor(Qt::white));
}

TEST(PdfiumRenderDoc, FailuresAreExceptions) {
  EXPECT_THROW(PdfiumRenderDoc(QByteArray("%PDF-1.7 not really")), PdfiumError);
  PdfiumRenderDoc doc(fixtures::blank_pdf(100, 100, 2));
  EXPECT_THROW(doc.render(2, 1.0), ArgumentError);
  EXPECT_THROW(doc.render(-1, 1.0), ArgumentError);
  EXPECT_THROW(doc.render(0, 0.0), ArgumentError);
  EXPECT_THROW(doc.page_size(5), ArgumentError);
  doc.close();
  EXPECT_EQ(doc.page_count(), 0);
  EXPECT_THROW(doc.render(0, 1.0), ArgumentError);
  doc.close();
}

TEST(PdfiumRenderDoc, RenderClassFollowsTheEngineVariable) {
  qunsetenv("MORVENA_ENGINE");
  EXPECT_EQ(get_render_doc_class().name, "pdfium");
  qputenv("MORVENA_ENGINE", " PDFium \n");
  const RenderDocClass cls = get_render_doc_class();
  EXPECT_EQ(cls.name, "pdfium");
  EXPECT_EQ(cls.open(fixtures::blank_pdf(), {})->page_count(), 1);
  qputenv("MORVENA_ENGINE", "mupdf");
  EXPECT_THROW(get_render_doc_class(), MorvenaError);
  qunsetenv("MORVENA_ENGINE");
}

// A document read from its file in pieces draws the same pixels as one read from memory,
// and fails the same way.
TEST(PdfiumRenderDoc, FromAFileDrawsAsFromMemory) {
  QTemporaryDir dir;
  const QString path = dir.filePath("in.pdf");
  const QByteArray bytes = fixtures::make_pdf(
      {{300, 200, "0 0 1 rg 10 10 100 100 re f"}, {200, 300, "1 0 0 rg 0 0 50 50 re f"}});
  fixtures::write_file(path, bytes);
  PdfiumRenderDoc from_memory(bytes);
  PdfiumRenderDoc from_file(PdfiumDocument::open_file(path));
  ASSERT_EQ(from_file.page_count(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(from_file.page_size(i), from_memory.page_size(i));
    EXPECT_EQ(from_file.render(i, 1.5), from_memory.render(i, 1.5));
  }
  from_file.close();
  EXPECT_EQ(from_file.page_count(), 0);

  const QString garbage = dir.filePath("garbage.pdf");
  fixtures::write_file(garbage, "not a pdf at all");
  EXPECT_THROW(PdfiumDocument::open_file(garbage), PdfiumError);
  EXPECT_THROW(PdfiumDocument::open_file(dir.filePath("missing.pdf")), MorvenaError);
  const QString locked = dir.filePath("locked.pdf");
  ASSERT_EQ(QProcess::execute("qpdf", {"--encrypt", "u", "o", "256", "--", path, locked}), 0);
  EXPECT_THROW(PdfiumDocument::open_file(locked), PasswordError);
  EXPECT_EQ(PdfiumRenderDoc(PdfiumDocument::open_file(locked, "u")).page_count(), 2);
}
