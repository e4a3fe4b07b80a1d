/*
 * Recognises text that must be shaped, shapes it line by line and draws the result over a page.
 * The lines come from shape_lines_or_refuse and then go to lay_shaped_lines together with the
 * texts they were made from: index k must mean the same row in both lists, because the texts
 * decide which rows are blank and which run right to left. Nothing is kept between calls, and the
 * input bytes stay as they were.
 */
#include "core/text/shaped_replacement.h"

#include "core/document/qpdf_io.h"
#include "core/export/bake_layer.h"
#include "core/export/pdfcanvas/canvas.h"
#include "core/export/pdfcanvas/font_registry.h"
#include "core/fonts/font_catalogue.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace text_edit {

// Works on whole code points, so a surrogate pair is judged as one character. The first character
// that meets any of the tests settles it; empty text gives false.
bool needs_shaping(const QString& text) {
  for (char32_t c : text.toUcs4()) {
    const QChar::Direction d = QChar::direction(c);
    if (d == QChar::DirR || d == QChar::DirAL || d == QChar::DirRLE || d == QChar::DirRLO ||
        d == QChar::DirRLI)
      return true;
    // "e" followed by U+0301 returns true here, while the single character U+00E9 passes on and
    // does not count.
    const QChar::Category cat = QChar::category(c);
    if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining ||
        cat == QChar::Mark_Enclosing)
      return true;
    // Arabic to Sinhala, Thai to Myanmar, Khmer, Mongolian: letters join, reorder or stack.
    if ((c >= 0x0600 && c <= 0x0DFF) || (c >= 0x0E00 && c <= 0x109F) ||
        (c >= 0x1780 && c <= 0x18AF) || (c >= 0xFB1D && c <= 0xFDFF) ||
        (c >= 0xFE70 && c <= 0xFEFF))
      return true;
  }
  return false;
}

// The result has one entry per input line, in order, blank lines included. Every line is shaped
// before anything is thrown, so the message names the missing characters of all lines, each once.
std::vector<ShapedLine> shape_lines_or_refuse(const QStringList& lines, const QString& key,
                                              double size) {
  std::vector<ShapedLine> out;
  QString missing;
  for (const QString& line : lines) {
    // Direction is settled line by line. lay_shaped_lines asks paragraph_is_rtl again to choose
    // the starting edge, so it must be given the same strings.
    out.push_back(shape_line(line, key, size, paragraph_is_rtl(line)));
    for (char32_t c : out.back().missing)
      if (!missing.contains(QString::fromUcs4(&c, 1)))
        missing += QString::fromUcs4(&c, 1);
  }
  if (!missing.isEmpty())
    throw MorvenaError(fill(tr("nessun font installato disegna questi caratteri: {}"), {missing}));
  return out;
}

// A single run from a fallback file, or a single right-to-left run, is enough for false. Lines
// without runs give true.
bool single_font_ltr(const std::vector<ShapedLine>& lines, const QString& key) {
  const QString file = font_file(key);
  for (const ShapedLine& line : lines)
    for (const ShapedRun& run : line.runs)
      if (run.rtl || run.font_file != file)
        return false;
  return true;
}

QByteArray lay_shaped_lines(const QByteArray& pdf, int page_index, const QStringList& texts,
                            const std::vector<ShapedLine>& lines, const ShapedPlacement& where) {
  const std::unique_ptr<QPDF> qpdf = open_qpdf(pdf, {});
  std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(*qpdf).getAllPages();
  if (page_index < 0 || size_t(page_index) >= pages.size())
    throw ArgumentError(fill(tr("pagina {} fuori intervallo"), {QString::number(page_index + 1)}));
  QPDFPageObjectHelper& page = pages[size_t(page_index)];
  // The canvas has its origin at the media box's lower left corner, so page coordinates lose llx
  // and lly on the way in and lay_form gets them back at the end. With llx 10, a page x of 110 is
  // 100 on the canvas.
  const QPDFObjectHandle::Rectangle box = page.getMediaBox().getArrayAsRectangle();
  pdfcanvas::Canvas canvas(box.urx - box.llx, box.ury - box.lly);
  canvas.set_fill_rgb(where.color[0], where.color[1], where.color[2]);
  for (size_t k = 0; k < lines.size(); ++k) {
    if (k < size_t(texts.size()) && texts.at(qsizetype(k)).trimmed().isEmpty())
      continue;
    const ShapedLine& line = lines[k];
    if (where.vertical) {
      // Each glyph its own pen position down the column; the reader's vertical metrics
      // centre it on the column and put its baseline below the pen.
      canvas.save_state();
      canvas.concat(1, 0, 0, 1, where.origin.x() - double(k) * where.step - box.llx,
                    where.origin.y() - box.lly);
      // Kept outside the run loop so that the column goes on through a change of font. At size 12,
      // glyphs with the texts "A", "" and "B" go 0, 0 and 12 points down.
      double down = 0;
      bool first = true;
      for (const ShapedRun& run : line.runs) {
        canvas.set_font(pdfcanvas::font_for_file(run.font_file), where.size);
        for (const ShapedGlyph& g : run.glyphs) {
          // A character's further glyphs (no text of their own) share its place.
          if (!first && !g.text.isEmpty())
            down += where.size;
          first = false;
          canvas.draw_glyphs({{g.glyph, 0.0, -down, g.text}});
        }
      }
      canvas.restore_state();
      continue;
    }
    const bool rtl = paragraph_is_rtl(texts.value(qsizetype(k)));
    // Moves a right-to-left line so that it ends at `right`: with right 200 and width 150 it
    // starts at 50.
    const double start = rtl ? where.right - line.width : 0.0;
    const double down = double(k) * where.step;
    canvas.save_state();
    // Each row moves against v, so rotated text steps down in its own direction. Upright, with
    // step 14, row 2 lies 28 points below the origin.
    canvas.concat(where.ux, where.uy, where.vx, where.vy,
                  where.origin.x() - down * where.vx - box.llx,
                  where.origin.y() - down * where.vy - box.lly);
    for (const ShapedRun& run : line.runs) {
      canvas.set_font(pdfcanvas::font_for_file(run.font_file), where.size);
      std::vector<pdfcanvas::PlacedGlyph> glyphs;
      glyphs.reserve(run.glyphs.size());
      for (const ShapedGlyph& g : run.glyphs)
        glyphs.push_back({g.glyph, start + g.x, g.y, g.text});
      canvas.draw_glyphs(glyphs);
    }
    canvas.restore_state();
  }
  QPDFObjectHandle form = canvas.form_xobject(*qpdf);
  if (where.vertical) {
    // The canvas's fonts are this form's own: read with the vertical identity CMap, the
    // same codes advance downwards.
    QPDFObjectHandle fonts = form.getDict().getKey("/Resources").getKey("/Font");
    if (fonts.isDictionary())
      for (auto& [name, font] : fonts.ditems())
        if (font.isDictionary() && font.getKey("/Encoding").isNameAndEquals("/Identity-H"))
          font.replaceKey("/Encoding", QPDFObjectHandle::newName("/Identity-V"));
  }
  lay_form(*qpdf, page, form, false, box.llx, box.lly);
  return write_qpdf(*qpdf);
}

} // namespace text_edit
