// Greedy line breaking at spaces and after hyphens.
#include "core/fonts/text_layout.h"

#include "core/fonts/bounded_store.h"

#include <cmath>
#include <map>

namespace {

bool is_hyphen(QChar c) { return c == QLatin1Char('-') || c == QChar(0x2010); }

QString without_trailing_spaces(const QString& s) {
  qsizetype n = s.size();
  while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
    --n;
  return s.left(n);
}

// The paragraph cut into pieces that each end at a break opportunity: after the last of a
// run of spaces, or after a hyphen between two characters that are not spaces.
QStringList pieces_of(const QString& paragraph) {
  QStringList out;
  qsizetype from = 0;
  const qsizetype n = paragraph.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = paragraph.at(i);
    bool cut = false;
    if (c == QLatin1Char(' '))
      cut = i + 1 < n && paragraph.at(i + 1) != QLatin1Char(' ');
    else if (is_hyphen(c))
      cut = i > 0 && i + 1 < n && paragraph.at(i - 1) != QLatin1Char(' ') &&
            paragraph.at(i + 1) != QLatin1Char(' ');
    // Leading spaces are part of the first word: a break there would leave an empty line.
    if (cut && !without_trailing_spaces(paragraph.mid(from, i + 1 - from)).isEmpty()) {
      out.append(paragraph.mid(from, i + 1 - from));
      from = i + 1;
    }
  }
  out.append(paragraph.mid(from));
  return out;
}

} // namespace

std::vector<BrokenLine> break_lines(const QString& text, double width, const LineMeasure& measure) {
  const bool wraps = std::isfinite(width) && width > 0;
  std::vector<BrokenLine> lines;
  const QChar tab = QLatin1Char('\t');
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    const bool rtl = paragraph_is_rtl(paragraph);
    QString current;
    double current_width = 0; // of `current` with its trailing spaces
    for (const QString& piece : pieces_of(paragraph)) {
      const QString candidate = current + piece;
      // Pieces end at spaces and hyphens, where no ligature, joining or bidirectional
      // reordering changes a width: a line is as wide as its pieces, each measured once.
      // A tab's advance depends on where it starts, so a line with tabs is measured whole.
      const bool tabs = candidate.contains(tab);
      const auto width_of = [&](const QString& whole, const QString& tail) {
        return tabs ? measure(whole, rtl) : current_width + measure(tail, rtl);
      };
      if (wraps && !without_trailing_spaces(current).isEmpty() &&
          width_of(without_trailing_spaces(candidate), without_trailing_spaces(piece)) > width) {
        lines.push_back({without_trailing_spaces(current), rtl});
        current = piece;
        current_width = measure(piece, rtl);
      } else {
        current_width = width_of(candidate, piece);
        current = candidate;
      }
    }
    lines.push_back({without_trailing_spaces(current), rtl});
  }
  return lines;
}

namespace {

std::vector<LaidLine> lay_out_anew(const QString& text, const QString& font_key, double size,
                                   double width) {
  // Pieces and lines shaped once each (a piece's text may come back with its spaces and
  // without them, and a line of one piece is that piece).
  std::map<std::pair<QString, bool>, ShapedLine> shaped;
  const auto shape = [&](const QString& line, bool rtl) -> const ShapedLine& {
    const auto key = std::make_pair(line, rtl);
    auto it = shaped.find(key);
    if (it == shaped.end())
      it = shaped.emplace(key, shape_line(line, font_key, size, rtl)).first;
    return it->second;
  };
  const std::vector<BrokenLine> broken = break_lines(
      text, width, [&](const QString& line, bool rtl) { return shape(line, rtl).width; });
  std::vector<LaidLine> out;
  out.reserve(broken.size());
  for (const BrokenLine& b : broken)
    out.push_back({b.text, shape(b.text, b.rtl_paragraph)});
  return out;
}

struct LayoutKey {
  QString text;
  QString font_key;
  double size;
  double width;
  bool operator==(const LayoutKey& o) const {
    return size == o.size && (width == o.width || (std::isnan(width) && std::isnan(o.width))) &&
           text == o.text && font_key == o.font_key;
  }
};

size_t qHash(const LayoutKey& k, size_t seed = 0) {
  return qHashMulti(seed, k.text, k.font_key, k.size, std::isnan(k.width) ? -1.0 : k.width);
}

} // namespace

std::vector<LaidLine> lay_out_text(const QString& text, const QString& font_key, double size,
                                   double width) {
  // A text box is laid out on every repaint in the editor and on every page it is exported
  // on; the same box laid out again costs a lookup. Bounded: past the limit the store
  // starts afresh.
  static BoundedStore<LayoutKey, std::vector<LaidLine>> layouts(2000);
  return layouts.get(LayoutKey{text, font_key, size, width},
                     [&] { return lay_out_anew(text, font_key, size, width); });
}
