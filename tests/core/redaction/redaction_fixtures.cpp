/*
 * Builds small PDFs in memory whose text, forms, scans and drawings sit at known coordinates, and
 * reads PDFs back through outside programs and PDFium. The page builders return bytes; the readers
 * that start a program need a file path, so a caller writes the bytes to disk first, while the
 * PDFium render takes the bytes directly. One helper starts the programs and turns a missing one,
 * a timeout or a non-zero exit into a failure of the running test. The pixel comparison relies on
 * renders at one pixel per point, which lets mark rectangles be compared with pixel coordinates.
 */
#include "core/redaction/redaction_fixtures.h"

#include "core/document/qpdf_io.h"
#include "core/export/bake.h"
#include "core/export/bake_layer.h"
#include "core/export/pdfcanvas/canvas.h"
#include "core/fonts/font_catalogue.h"
#include "core/render/render_doc.h"
#include "core/text/text_extract.h"
#include "core/tools/ocr.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"
#include "support/scan_fixtures.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <zlib.h>

namespace redact_fixtures {
namespace {

// Puts a backslash before parentheses and backslashes, which have a meaning inside a PDF literal
// string: a(b) becomes a\(b\). Without it an unpaired parenthesis would end the string early or
// leave it open.
QString escaped(const QString& text) {
  QString out;
  for (QChar c : text) {
    if (c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('\\'))
      out += QLatin1Char('\\');
    out += c;
  }
  return out;
}

// Runs a reader and answers its standard output; a missing program or a failure fails the
// running test with the program's name.
QByteArray run(const QString& program, const QStringList& args) {
  if (!fixtures::expect_program(program))
    return {};
  QProcess p;
  p.start(program, args);
  // The exit status means something only once the process has finished, so done is tested first. A
  // non-fatal EXPECT is needed because gtest's ASSERT macros return void and this function returns
  // a value; after a failure the caller still gets whatever was printed.
  const bool done = p.waitForFinished(120000);
  EXPECT_TRUE(done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
      << program.toStdString() << " " << args.join(' ').toStdString() << ": "
      << p.readAllStandardError().toStdString();
  return p.readAllStandardOutput();
}

// Packs the bytes in zlib format, which is what /FlateDecode expects. The buffer starts at the
// worst-case size, compress writes the real length back into size, and the final resize cuts off
// the unused tail.
std::string compressed(const QByteArray& raw) {
  uLongf size = compressBound(uLong(raw.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size,
           reinterpret_cast<const Bytef*>(raw.constData()), uLong(raw.size()));
  out.resize(size);
  return out;
}

QByteArray write(QPDF& pdf) { return write_qpdf(pdf); }

} // namespace

// Line i has its baseline at 720 - 20 * i, so the third line is at 680. The text is filled in by
// the last arg call, so a percent sign followed by a digit inside a line is not taken for a place
// marker.
QByteArray helvetica_page(const QStringList& lines) {
  QString content;
  for (qsizetype i = 0; i < lines.size(); ++i)
    content += QStringLiteral("BT /F1 11 Tf 72 %1 Td (%2) Tj ET\n")
                   .arg(720 - 20 * i)
                   .arg(escaped(lines.at(i)));
  return fixtures::make_pdf({fixtures::PageSpec{612, 792, content, {}}});
}

// Uses the same start, size and line spacing as helvetica_page, so a test can run the same lines
// through both kinds of font. The lines go to the canvas as they are, without the escaping needed
// for hand-written content.
QByteArray embedded_font_page(const QStringList& lines) {
  pdfcanvas::Canvas canvas(612, 792);
  canvas.set_fill_rgb(0, 0, 0);
  canvas.set_font(rl_font(DEFAULT_FONT()), 11);
  for (qsizetype i = 0; i < lines.size(); ++i)
    canvas.draw_text(72, 720 - 20 * double(i), lines.at(i));
  return canvas.to_pdf();
}

QByteArray shared_form_pages() {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
  // A new qpdf stream is an indirect object of the document, so putting this handle into two pages
  // makes both refer to one form.
  QPDFObjectHandle form = QPDFObjectHandle::newStream(
      &pdf, "BT /F1 12 Tf 0 10 Td (Riservato: codice segreto 4242) Tj ET\n");
  form.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  form.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  form.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 300 40]"));
  // The form's text starts at (0, 10) in its own space; this translation puts it at (72, 610) on
  // the page.
  form.getDict().replaceKey("/Matrix", QPDFObjectHandle::parse("[1 0 0 1 72 600]"));
  QPDFObjectHandle form_resources = QPDFObjectHandle::newDictionary();
  form_resources.replaceKey("/Font", QPDFObjectHandle::newDictionary());
  form_resources.getKey("/Font").replaceKey("/F1", font);
  form.getDict().replaceKey("/Resources", form_resources);
  QPDFPageDocumentHelper dh(pdf);
  // The page dictionary is parsed again on each turn, so each page has its own /Resources; only
  // the font and the form inside are shared.
  for (int i = 0; i < 2; ++i) {
    QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox [0 0 612 792] /Resources << /Font << >> /XObject << >> >> >>"));
    page.getKey("/Resources").getKey("/Font").replaceKey("/F1", font);
    page.getKey("/Resources").getKey("/XObject").replaceKey("/Fm1", form);
    page.replaceKey("/Contents",
                    QPDFObjectHandle::newStream(
                        &pdf, "q /Fm1 Do Q\nBT /F1 12 Tf 72 700 Td (Pagina con modulo) Tj ET\n"));
    dh.addPage(QPDFPageObjectHelper(page), false);
  }
  return write(pdf);
}

// Works in three steps: the lines are set as real text and read back to learn each word's box, the
// same lines are rasterised as the scan, and a text layer made from those boxes is laid over the
// scan. Both PDFs come from the same page description, which is what makes words and pixels
// coincide.
QByteArray ocr_page(const QStringList& lines) {
  const QList<fixtures::ScanPage> pages = {fixtures::ScanPage{lines, 16, 420, 300}};
  const QByteArray text = fixtures::text_pages_pdf(pages);
  QByteArray scan = fixtures::scanned_pdf(pages);
  QList<OcrWord> words;
  text_extract::for_each_page_words(
      text, QString(), {{0.0, 0.0}}, [&](int, const QList<text_extract::Word>& list) {
        // Turns corner coordinates into a corner with width and height: a word from x 50 to 90 is
        // passed on as x 50, width 40.
        for (const text_extract::Word& w : list)
          words.append(OcrWord{w.x0, w.y0, w.x1 - w.x0, w.y1 - w.y0, w.text});
      });
  // The layer takes the size given in the page description, 420 by 300, so that its words fall on
  // the scan without scaling.
  const QByteArray layer = ocr_text_layer(words, 420, 300);
  std::unique_ptr<QPDF> target = open_qpdf(scan, {});
  // qpdf may read copied stream data from the source document only when the target is written, so
  // layer_pdf has to live until write returns.
  std::unique_ptr<QPDF> layer_pdf = open_qpdf(layer, {});
  QPDFPageObjectHelper page = QPDFPageDocumentHelper(*target).getAllPages().front();
  SharedImages images;
  lay_over(*target, page, *layer_pdf, images);
  return write(*target);
}

QByteArray image_and_vector_page() {
  QPDF pdf;
  pdf.emptyPDF();
  // 60 × 60 RGB: a colour per 20-pixel band, and an opaque soft mask.
  QByteArray rgb, alpha;
  // Samples are appended row by row, three bytes a pixel without padding. x / 20 gives bands 0 to
  // 2, coloured (230, 60, 90), (30, 200, 90) and (30, 60, 220) from left to right; the image test
  // compares against the first two.
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) {
      const int band = x / 20;
      rgb.append(char(band == 0 ? 230 : 30));
      rgb.append(char(band == 1 ? 200 : 60));
      rgb.append(char(band == 2 ? 220 : 90));
      alpha.append(char(255));
    }
  QPDFObjectHandle smask = QPDFObjectHandle::newStream(&pdf, compressed(alpha));
  smask.getDict().replaceKey("/Filter", QPDFObjectHandle::newName("/FlateDecode"));
  // Each entry is split at its space into key and name: "/Type /XObject" sets /Type to the name
  // /XObject.
  for (const char* k : {"/Type /XObject", "/Subtype /Image", "/ColorSpace /DeviceGray"}) {
    const std::string kv = k;
    const size_t space = kv.find(' ');
    smask.getDict().replaceKey(kv.substr(0, space),
                               QPDFObjectHandle::newName(kv.substr(space + 1)));
  }
  smask.getDict().replaceKey("/Width", QPDFObjectHandle::newInteger(60));
  smask.getDict().replaceKey("/Height", QPDFObjectHandle::newInteger(60));
  smask.getDict().replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
  QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf, compressed(rgb));
  QPDFObjectHandle d = image.getDict();
  d.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  d.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
  d.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
  d.replaceKey("/Filter", QPDFObjectHandle::newName("/FlateDecode"));
  d.replaceKey("/Width", QPDFObjectHandle::newInteger(60));
  d.replaceKey("/Height", QPDFObjectHandle::newInteger(60));
  d.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
  d.replaceKey("/SMask", smask);
  QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
      "<< /Type /Page /MediaBox [0 0 300 300] /Resources << /XObject << >> >> >>"));
  page.getKey("/Resources").getKey("/XObject").replaceKey("/Im1", image);
  // The cm operators scale the unit square an image is drawn in, to 200 points for the large image
  // and 40 for the inline one. The logo's three subpaths share a single f, so removing some of
  // them means rewriting that path. The inline data is 16 bytes, one for each of the 4 × 4
  // samples; a zero byte among them would end the C string, and so the content, early.
  const std::string content =
      "q 200 0 0 200 40 40 cm /Im1 Do Q\n"
      "q 0 0 1 rg 200 20 30 30 re f Q\n"
      "q 1 0 0 rg 20 250 m 40 250 l 40 280 l 20 280 l h 50 250 m 70 250 l 60 280 l h "
      "80 250 20 30 re f Q\n"
      "q 0 g 2 w 10 150 m 290 150 l S Q\n"
      "q 40 0 0 40 250 250 cm BI /W 4 /H 4 /CS /G /BPC 8 ID \x80\x80\x80\x80\x80\x80\x80\x80"
      "\x80\x80\x80\x80\x80\x80\x80\x80 EI Q\n";
  page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
  QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
  return write(pdf);
}

QList<ReaderWord> poppler_words(const QString& path, int page) {
  const QString xml = QString::fromUtf8(run(
      "pdftotext", {"-bbox", "-f", QString::number(page), "-l", QString::number(page), path, "-"}));
  // Captures 1 to 4 are the box edges in points and capture 5 is the word; the expression is
  // static, so it is compiled once for all calls.
  static const QRegularExpression word(
      QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                     "yMax=\"([\\d.]+)\">([^<]*)</word>"));
  QList<ReaderWord> out;
  for (auto it = word.globalMatch(xml); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    out.append({m.captured(5).replace(QStringLiteral("&amp;"), QStringLiteral("&")),
                QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                       QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
  }
  return out;
}

QString poppler_text(const QString& path) {
  return QString::fromUtf8(run("pdftotext", {path, "-"}));
}

QString mutool_text(const QString& path) {
  return QString::fromUtf8(run("mutool", {"draw", "-q", "-F", "txt", "-o", "-", path}));
}

QString pypdf_text(const QString& path) {
  // A missing module fails the test here and gives an empty text, before the interpreter is
  // started. In the script, "or ''" keeps the join working for a page whose extraction gives None.
  const QString missing = fixtures::missing_python_module("pypdf");
  EXPECT_TRUE(missing.isEmpty()) << missing.toStdString();
  if (!missing.isEmpty())
    return {};
  return QString::fromUtf8(
      run("/usr/bin/python3",
          {"-c",
           "import sys, pypdf\n"
           "r = pypdf.PdfReader(sys.argv[1])\n"
           "sys.stdout.write('\\n'.join(p.extract_text() or '' for p in r.pages))\n",
           path}));
}

QImage poppler_render(const QString& path, int page) {
  QTemporaryDir dir;
  const QString base = dir.filePath("page");
  // With -singlefile pdftoppm adds no page number to the name, so the output is base + ".png". At
  // 72 dpi a pixel is one point. The image is loaded before dir goes out of scope and deletes the
  // file.
  run("pdftoppm", {"-r", "72", "-f", QString::number(page), "-l", QString::number(page), "-png",
                   "-singlefile", path, base});
  return QImage(base + ".png").convertToFormat(QImage::Format_RGB888);
}

QImage pdfium_render(const QByteArray& pdf, int page) {
  // The render document counts pages from 0, the callers from 1; scale 1.0 gives one pixel per
  // point.
  PdfiumRenderDoc doc(pdf);
  return doc.render(page - 1, 1.0).convertToFormat(QImage::Format_RGB888);
}

QList<QImage> poppler_images(const QString& path) {
  QTemporaryDir dir;
  run("pdfimages", {"-png", path, dir.filePath("img")});
  QList<QImage> out;
  // pdfimages numbers its files with leading zeros, so sorting by name restores the order of
  // extraction.
  QStringList files = QDir(dir.path()).entryList({"img-*.png"}, QDir::Files, QDir::Name);
  for (const QString& f : files)
    out.append(QImage(dir.filePath(f)));
  return out;
}

int changed_pixels_outside(const QImage& before, const QImage& after,
                           const QList<redaction::Mark>& marks, int page, double margin,
                           int tolerance) {
  EXPECT_EQ(before.size(), after.size());
  // The -1 makes a caller that compares the result with 0 fail as well, and keeps the loops from
  // reading outside the smaller image.
  if (before.size() != after.size())
    return -1;
  int changed = 0;
  for (int y = 0; y < before.height(); ++y)
    for (int x = 0; x < before.width(); ++x) {
      // A pixel is a one-point square in the marks' top-left space. With margin 2, a mark from x
      // 100 to 160 shields 98 to 162: column 98 is skipped, while column 97 only touches the edge
      // and is still compared. Marks count pages from 0, the page argument from 1.
      const QRectF pixel(x, y, 1, 1);
      bool under = false;
      for (const redaction::Mark& m : marks)
        under = under || (m.page == page - 1 &&
                          m.rect.adjusted(-margin, -margin, margin, margin).intersects(pixel));
      if (under)
        continue;
      // Readers place glyph origins on whole pixels: a kept glyph whose origin lay at half a
      // pixel may land one pixel over when the text before it is written anew. A pixel counts
      // as changed when no pixel next to it in the other render matches it.
      auto near = [&](const QImage& from, const QImage& in, int px, int py) {
        const QColor a = from.pixelColor(px, py);
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int qx = px + dx, qy = py + dy;
            if (qx < 0 || qy < 0 || qx >= in.width() || qy >= in.height())
              continue;
            const QColor b = in.pixelColor(qx, qy);
            if (std::abs(a.red() - b.red()) <= tolerance &&
                std::abs(a.green() - b.green()) <= tolerance &&
                std::abs(a.blue() - b.blue()) <= tolerance)
              return true;
          }
        return false;
      };
      // Both directions are needed. A thin stroke that vanished leaves a dark pixel in before with
      // no match in after, while the white pixels in after still find white neighbours; a stroke
      // that appeared shows up only the other way round.
      if (!near(before, after, x, y) || !near(after, before, x, y)) {
        // Only the first eight positions are reported, to keep the log readable; the count goes on
        // to the end.
        if (changed < 8)
          ADD_FAILURE() << "changed pixel at " << x << "," << y;
        ++changed;
      }
    }
  return changed;
}

} // namespace redact_fixtures
