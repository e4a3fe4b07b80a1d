// Paths, colours, line styles, opacity and the graphics state of the canvas, checked on the
// pixels PDFium renders.
#include "canvas_helpers.h"

#include "core/export/pdfcanvas/canvas.h"
#include "core/platform/errors.h"
#include "support/pdf_fixtures.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace pdfcanvas;
using namespace canvas_test;

TEST(PdfCanvasGraphics, ShapesColoursAndOpacityRenderWhereDrawn) {
  Canvas c(200, 100);
  c.set_fill_rgb(1, 0, 0);
  c.rect(10, 10, 40, 30); // red
  c.fill();
  c.set_fill_rgb(0, 0, 1);
  c.circle(150, 50, 20); // blue disc
  c.fill();
  c.save_state();
  c.set_fill_opacity(0.5);
  c.set_fill_rgb(0, 0.5, 0);
  c.rect(30, 60, 40, 30); // half green over white
  c.fill();
  c.rect(40, 20, 30, 10); // half green over the red rectangle's right part
  c.fill();
  c.restore_state();
  c.set_fill_rgb(0, 0, 0);
  c.rect(80, 60, 10, 10); // opaque again after the restore
  c.fill();
  const QByteArray pdf = c.to_pdf();
  const QImage img = render_page(pdf, 2.0);
  ASSERT_FALSE(img.isNull());

  EXPECT_EQ(pixel_at(img, 20, 20, 2), QColor(255, 0, 0));
  EXPECT_EQ(pixel_at(img, 5, 5, 2), QColor(255, 255, 255));
  EXPECT_EQ(pixel_at(img, 150, 50, 2), QColor(0, 0, 255));
  EXPECT_EQ(pixel_at(img, 150, 72, 2), QColor(255, 255, 255)); // just outside the radius
  EXPECT_EQ(pixel_at(img, 150, 68, 2), QColor(0, 0, 255));     // just inside
  // 50 % of (0, 128, 0) over white and over red.
  EXPECT_TRUE(near(pixel_at(img, 35, 80, 2), QColor(128, 191, 128), 2))
      << pixel_at(img, 35, 80, 2).name().toStdString();
  EXPECT_TRUE(near(pixel_at(img, 45, 25, 2), QColor(128, 64, 0), 2))
      << pixel_at(img, 45, 25, 2).name().toStdString();
  EXPECT_EQ(pixel_at(img, 85, 65, 2), QColor(0, 0, 0));

  // Both 0.5 fills share one ExtGState.
  QPDF q;
  q.processMemoryFile("t", pdf.constData(), pdf.size());
  auto page0 = q.getAllPages().at(0);
  auto states = page0.getKey("/Resources").getKey("/ExtGState");
  ASSERT_TRUE(states.isDictionary());
  EXPECT_EQ(states.getKeys().size(), 1u);
  EXPECT_EQ(states.getKey("/GS1").getKey("/ca").getNumericValue(), 0.5);
}

TEST(PdfCanvasGraphics, OpacityStatesAreSharedPerValueAndKind) {
  Canvas c(50, 50);
  for (double a : {0.4, 0.25, 0.4, 0.25})
    c.set_fill_opacity(a);
  c.set_stroke_opacity(0.4);
  c.set_stroke_opacity(7); // clamped to 1
  const QByteArray content = c.content();
  EXPECT_EQ(content, "/GS1 gs\n/GS2 gs\n/GS1 gs\n/GS2 gs\n/GS3 gs\n/GS4 gs\n");
  QPDF q;
  const QByteArray pdf = c.to_pdf();
  q.processMemoryFile("t", pdf.constData(), pdf.size());
  auto page0 = q.getAllPages().at(0);
  auto states = page0.getKey("/Resources").getKey("/ExtGState");
  EXPECT_EQ(states.getKey("/GS3").getKey("/CA").getNumericValue(), 0.4);
  EXPECT_FALSE(states.getKey("/GS3").hasKey("/ca"));
  EXPECT_EQ(states.getKey("/GS4").getKey("/CA").getNumericValue(), 1.0);
}

// Round caps reach half the line width past the end of an open path; butt caps stop there.
// A dash leaves gaps. The check mark of the stamps is an open stroked path like these.
TEST(PdfCanvasGraphics, LineCapsJoinsAndDashes) {
  Canvas c(200, 100);
  c.set_line_width(10);
  c.set_stroke_rgb(0, 0, 0);
  c.set_line_cap(LineCap::Round);
  c.set_line_join(LineJoin::Round);
  c.move_to(20, 80);
  c.line_to(60, 80);
  c.stroke();
  c.set_line_cap(LineCap::Butt);
  c.move_to(20, 50);
  c.line_to(60, 50);
  c.stroke();
  c.set_dash({10, 10});
  c.move_to(20, 20);
  c.line_to(180, 20);
  c.stroke();
  c.set_dash({});
  c.move_to(100, 80);
  c.curve_to(120, 95, 140, 65, 160, 80);
  c.stroke();
  const QImage img = render_page(c.to_pdf(), 2.0);
  EXPECT_EQ(pixel_at(img, 63, 80, 2), QColor(0, 0, 0));       // round cap
  EXPECT_EQ(pixel_at(img, 63, 50, 2), QColor(255, 255, 255)); // butt cap
  EXPECT_EQ(pixel_at(img, 40, 50, 2), QColor(0, 0, 0));
  EXPECT_EQ(pixel_at(img, 25, 20, 2), QColor(0, 0, 0));       // first dash
  EXPECT_EQ(pixel_at(img, 35, 20, 2), QColor(255, 255, 255)); // first gap
  EXPECT_EQ(pixel_at(img, 130, 80, 2), QColor(0, 0, 0));      // the curve crosses its middle
}

TEST(PdfCanvasGraphics, TransformsPlaceLaterDrawing) {
  Canvas c(200, 200);
  c.save_state();
  c.translate(100, 100);
  c.rotate(90); // x axis now points up
  c.set_fill_rgb(0, 0, 1);
  c.rect(20, -5, 30, 10); // ends up above the centre
  c.fill();
  c.restore_state();
  c.save_state();
  c.scale(2, 2);
  c.set_fill_rgb(1, 0, 0);
  c.rect(5, 5, 10, 10); // (10,10)-(30,30) on the page
  c.fill();
  c.restore_state();
  c.save_state();
  c.rect(150, 10, 20, 20);
  c.clip();
  c.set_fill_rgb(0, 1, 0);
  c.rect(140, 0, 60, 60); // only the clipped square shows
  c.fill();
  c.restore_state();
  const QImage img = render_page(c.to_pdf());
  EXPECT_EQ(pixel_at(img, 160, 20), QColor(0, 255, 0));
  EXPECT_EQ(pixel_at(img, 145, 5), QColor(255, 255, 255));
  EXPECT_EQ(pixel_at(img, 180, 40), QColor(255, 255, 255));
  EXPECT_EQ(pixel_at(img, 100, 135), QColor(0, 0, 255));
  EXPECT_EQ(pixel_at(img, 135, 100), QColor(255, 255, 255));
  EXPECT_EQ(pixel_at(img, 28, 28), QColor(255, 0, 0));
  EXPECT_EQ(pixel_at(img, 8, 8), QColor(255, 255, 255));
}

TEST(PdfCanvasGraphics, MisuseThrowsAndLeavesTheCanvasUsable) {
  EXPECT_THROW(Canvas(0, 100), ArgumentError);
  EXPECT_THROW(Canvas(100, std::numeric_limits<double>::infinity()), ArgumentError);
  Canvas c(100, 100);
  EXPECT_THROW(c.restore_state(), ArgumentError);
  EXPECT_THROW(c.move_to(std::nan(""), 1), ArgumentError);
  EXPECT_THROW(c.set_fill_rgb(std::nan(""), 0, 0), ArgumentError);
  EXPECT_THROW(c.draw_image(QByteArray("not an image"), 0, 0, 10, 10), MorvenaError);
  c.move_to(1, 1);
  EXPECT_THROW(c.save_state(), ArgumentError); // q in the middle of a path
  c.line_to(50, 50);
  c.stroke();
  c.save_state();  // left open: the output closes it
  c.move_to(2, 2); // an unpainted path is ended
  EXPECT_FALSE(c.content().contains("nan"));
  EXPECT_TRUE(c.content().endsWith("n\nQ\n"));
  EXPECT_TRUE(c.has_marks());
  const ToolRun check = run_tool("qpdf", {"--check", "{}"}, c.to_pdf());
  if (check.found)
    EXPECT_EQ(check.code, 0) << check.out.toStdString();
  EXPECT_FALSE(Canvas(10, 10).has_marks());
}

// The layer goes into another document as a Form XObject without a detour through bytes.
TEST(PdfCanvasGraphics, FormXObjectLaysTheLayerOverAnotherPage) {
  const QByteArray base =
      fixtures::make_pdf({{300, 200, "0 1 0 rg 0 0 150 200 re f", {}}}); // left half green
  Canvas layer(300, 200);
  layer.set_fill_rgb(0, 0, 1);
  layer.rect(100, 50, 100, 100); // straddles both halves
  layer.fill();

  QPDF q;
  q.processMemoryFile("base", base.constData(), base.size());
  QPDFPageObjectHelper page = QPDFPageDocumentHelper(q).getAllPages().at(0);
  auto form = layer.form_xobject(q);
  EXPECT_EQ(form.getDict().getKey("/Subtype").getName(), "/Form");
  page.addPageContents(QPDFObjectHandle::newStream(&q, "q\n"), true);
  page.addPageContents(QPDFObjectHandle::newStream(&q, "Q\n/Layer Do\n"), false);
  auto res = page.getObjectHandle().getKey("/Resources");
  if (!res.hasKey("/XObject"))
    res.replaceKey("/XObject", QPDFObjectHandle::newDictionary());
  res.getKey("/XObject").replaceKey("/Layer", form);
  QPDFWriter w(q);
  w.setOutputMemory();
  w.write();
  auto buf = w.getBufferSharedPointer();
  const QByteArray out(reinterpret_cast<const char*>(buf->getBuffer()),
                       static_cast<qsizetype>(buf->getSize()));
  const QImage img = render_page(out);
  EXPECT_EQ(pixel_at(img, 50, 100), QColor(0, 255, 0));
  EXPECT_EQ(pixel_at(img, 120, 100), QColor(0, 0, 255));
  EXPECT_EQ(pixel_at(img, 180, 100), QColor(0, 0, 255));
  EXPECT_EQ(pixel_at(img, 250, 100), QColor(255, 255, 255));
}
