/*
 * Rewrites a line of text in a font the page already has. object_chars turns the old text object
 * into characters with places along the baseline, place_line compares them with the new line and
 * gives each code a position, and coded_text_object makes a PDFium object from the result.
 * font_of_object finds the ReusableFont that belongs to the old object. Distances are in points
 * along the baseline, while advances stay in em until multiplied by the size.
 */
#include "core/text/own_font_text.h"

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <algorithm>
#include <cmath>

namespace text_edit {

std::vector<PlacedChar> object_chars(FPDF_TEXTPAGE text_page, FPDF_PAGEOBJECT object,
                                     QPointF origin, const TextDirection& dir) {
  std::vector<PlacedChar> out;
  // PDFium reports a failed count as -1, which becomes an empty result here.
  const int n = std::max(0, FPDFText_CountChars(text_page));
  for (int i = 0; i < n; ++i) {
    if (FPDFText_GetTextObject(text_page, i) != object)
      continue;
    double ox = 0, oy = 0;
    FPDFText_GetCharOrigin(text_page, i, &ox, &oy);
    // Projection on the text direction: with direction (0, 1), origin (100, 200) and a character
    // at (100, 212), x is 12. It is a distance only if the direction has length one.
    const double x = (ox - origin.x()) * dir.ux + (oy - origin.y()) * dir.uy;
    char32_t u = char32_t(FPDFText_GetUnicode(text_page, i));
    if (u == 0xFFFE)
      u = U'-'; // the hyphen PDFium marks at a line's end
    // Line breaks and no-break spaces become plain spaces so that they match a typed space when
    // place_line compares the lines.
    if (u == U'\r' || u == U'\n' || u == 0 || u == 0xA0)
      u = U' ';
    const QString text = QString::fromUcs4(&u, 1);
    // A ligature read as one character stands for its letters, at one place.
    QString letters = text;
    switch (u) {
    case 0xFB00:
      letters = QStringLiteral("ff");
      break;
    case 0xFB01:
      letters = QStringLiteral("fi");
      break;
    case 0xFB02:
      letters = QStringLiteral("fl");
      break;
    case 0xFB03:
      letters = QStringLiteral("ffi");
      break;
    case 0xFB04:
      letters = QStringLiteral("ffl");
      break;
    default:
      break;
    }
    // One entry for each UTF-16 unit, because place_line uses the index in the old text as an
    // index in this list. The letters of a ligature share one x.
    for (const QChar c : letters)
      out.push_back(PlacedChar{c, x});
  }
  return out;
}

CodedLine place_line(const ReusableFont& font, const std::vector<CodedPiece>& pieces,
                     const QString& line, double size, const std::vector<PlacedChar>& old) {
  const qsizetype n_old = qsizetype(old.size()), n_new = line.size();
  qsizetype prefix = 0, suffix = 0;
  // The common start is taken first and the common end gets only what is left, so the two never
  // overlap: from "aa" to "aaa" the start is 2 and the end 0.
  while (prefix < n_old && prefix < n_new && old[size_t(prefix)].c == line.at(prefix))
    ++prefix;
  while (suffix < n_old - prefix && suffix < n_new - prefix &&
         old[size_t(n_old - 1 - suffix)].c == line.at(n_new - 1 - suffix))
    ++suffix;
  const qsizetype suffix_start = n_new - suffix; // in the new line
  double cursor = 0;
  if (prefix < n_old)
    cursor = old[size_t(prefix)].x;
  else if (prefix > 0) {
    // Everything old is kept and text is added after it: start after the old last character.
    for (const CodedPiece& p : pieces)
      if (p.start + p.length == prefix)
        cursor = old[size_t(p.start)].x + p.advance * size;
  }
  std::vector<double> xs(pieces.size(), 0.0);
  size_t k = 0;
  for (; k < pieces.size(); ++k) {
    const CodedPiece& p = pieces[k];
    if (p.start + p.length <= prefix) {
      xs[k] = old[size_t(p.start)].x;
      continue;
    }
    if (p.start >= suffix_start)
      break;
    xs[k] = cursor;
    cursor += p.advance * size;
  }
  // Getting here means the kept end has at least one character, so old[old_start] exists.
  if (k < pieces.size()) {
    // The kept end stays where it was while the changed part fits before its first visible
    // character; it moves by what the changed part needs beyond that, or back when the
    // changed part became shorter by more than an em.
    const qsizetype old_start = n_old - suffix;
    qsizetype solid = old_start;
    while (solid < n_old && old[size_t(solid)].c.isSpace())
      ++solid;
    // At size 10 the gap is 1.5: with the cursor at 52 and the first visible character at 50, the
    // end moves by 52 + 1.5 - 50 = 3.5.
    const double gap = solid > old_start ? 0.15 * size : 0.0;
    double delta = 0;
    if (solid < n_old)
      delta = std::max(0.0, cursor + gap - old[size_t(solid)].x);
    // A part shorter by more than an em closes up: the kept end follows a word space.
    const double shrink = old[size_t(old_start)].x - cursor;
    // At size 10, with the kept end starting at 80, its first visible character at 83, the cursor
    // at 60 and a space of 0.25 em, the shrink is 20 and delta is 60 + 2.5 - 83 = -20.5.
    if (shrink > size && solid < n_old)
      delta =
          cursor + (solid > old_start ? font.space_advance() * size : 0.0) - old[size_t(solid)].x;
    // One delta for all the pieces keeps their distances from each other.
    for (; k < pieces.size(); ++k) {
      const qsizetype oi = pieces[k].start - suffix_start + old_start;
      xs[k] = old[size_t(std::clamp<qsizetype>(oi, 0, n_old - 1))].x + delta;
    }
  }
  CodedLine out;
  bool first = true;
  // Gaps have no code and are dropped; their width already sits in the position of the next piece.
  // The first code sets x0, so positions has one entry fewer than codes.
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (!pieces[i].code)
      continue;
    if (first) {
      out.x0 = xs[i];
      first = false;
    } else {
      out.positions.push_back(float(xs[i] - out.x0));
    }
    out.codes.push_back(*pieces[i].code);
    out.advances.push_back(pieces[i].advance);
  }
  return out;
}

std::shared_ptr<const ReusableFont>
font_of_object(FPDF_PAGEOBJECT object,
               const std::vector<std::shared_ptr<const ReusableFont>>& fonts) {
  FPDF_FONT font = FPDFTextObj_GetFont(object);
  if (!font || fonts.empty())
    return nullptr;
  size_t length = 0;
  QByteArray data;
  // The first call asks only for the length, the second fills the buffer. If either fails, the
  // program comparison is skipped and only a lone candidate can still be returned.
  if (FPDFFont_GetFontData(font, nullptr, 0, &length) && length > 0) {
    data.resize(qsizetype(length));
    if (!FPDFFont_GetFontData(font, reinterpret_cast<uint8_t*>(data.data()), length, &length))
      data.clear();
  }
  for (const auto& candidate : fonts)
    if (!data.isEmpty() && candidate->program == data)
      return candidate;
  return fonts.size() == 1 ? fonts.front() : nullptr;
}

namespace {
// Takes 0–1 to 0–255, rounding down: 0.5 gives 127. Values out of range are clamped.
unsigned int channel(double v) { return unsigned(std::clamp(std::floor(v * 255), 0.0, 255.0)); }
} // namespace

// line.x0 is not applied here: the positions count from the first code, so the matrix must already
// contain that shift.
PageObjectHandle coded_text_object(FPDF_DOCUMENT doc, FPDF_FONT font, double size,
                                   const CodedLine& line, const std::array<double, 3>& color,
                                   const std::array<double, 6>& matrix) {
  PageObjectHandle object(FPDFPageObj_CreateTextObj(doc, font, float(size)));
  if (!object)
    throw MorvenaError(tr("caricamento font fallito"));
  if (!FPDFText_SetCharcodes(object.get(), line.codes.data(), line.codes.size()))
    throw MorvenaError(tr("rigenerazione contenuto fallita"));
  // A line of one code has no positions, and the call is left out.
  if (!line.positions.empty() &&
      !FPDFText_SetPositions(object.get(), line.positions.data(), line.positions.size()))
    throw MorvenaError(tr("rigenerazione contenuto fallita"));
  FPDFPageObj_SetFillColor(object.get(), channel(color[0]), channel(color[1]), channel(color[2]),
                           255);
  FPDFPageObj_Transform(object.get(), matrix[0], matrix[1], matrix[2], matrix[3], matrix[4],
                        matrix[5]);
  return object;
}

} // namespace text_edit
