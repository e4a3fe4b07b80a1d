// The three ways of rewriting a block, kept together in one file longer than the others
// because they share the style table, the measure and the row geometry; the matcher and the
// greedy filling come first.
#include "core/text/block_plan.h"

#include "core/fonts/font_metrics.h"
#include "core/text/shaped_replacement.h"
#include "core/text/text_blocks.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace text_edit {

StyleMeasure::StyleMeasure(const std::vector<TextStyle>& styles, const EmbeddedFonts& fonts,
                           const OwnFonts& own)
    : styles_(styles), fonts_(fonts), own_(own) {}

// Gives the document's own font only when it can encode the whole text: a single character it
// lacks makes the result null, and the measuring goes on to the embedded program or the base font.
// Blank text and text that needs shaping are turned away before the lookup.
std::shared_ptr<const ReusableFont> StyleMeasure::own_font_for(const QString& text,
                                                               StyleRef style) const {
  const TextStyle& s = styles_.at(size_t(style));
  if (own_.isEmpty() || s.rawfont.isEmpty() || text.trimmed().isEmpty() || needs_shaping(text))
    return nullptr;
  const std::shared_ptr<const ReusableFont> font = own_.value(base_font_name(s.rawfont));
  return font && font->encode(text) ? font : nullptr;
}

std::optional<QByteArray> StyleMeasure::embedded_for(const QString& text, StyleRef style) const {
  const TextStyle& s = styles_.at(size_t(style));
  if (s.rawfont.isEmpty() || text.trimmed().isEmpty())
    return std::nullopt;
  return usable_embedded(fonts_, s.rawfont, text);
}

std::shared_ptr<const Metrics> StyleMeasure::embedded_metrics(const QString& text,
                                                              StyleRef style) const {
  const std::optional<QByteArray> program = embedded_for(text, style);
  if (!program)
    return nullptr;
  // One parse per program for the whole process; subsets are small.
  static std::mutex mutex;
  static QHash<QByteArray, std::shared_ptr<const Metrics>> parsed;
  std::lock_guard<std::mutex> lock(mutex);
  const QByteArray key = QByteArray::number(program->size()) + program->left(64);
  const auto it = parsed.constFind(key);
  if (it != parsed.constEnd())
    return *it;
  std::shared_ptr<const Metrics> m;
  try {
    m = Metrics::from_bytes(*program);
  } catch (...) {
  }
  // A program that could not be parsed is stored as null too, so it is not tried again and its
  // text is measured with the style's base font.
  parsed.insert(key, m);
  return m;
}

// Tries the document's own font, then the embedded program, then the font named by s.font. A lone
// space is blank to the first two, so it is measured with s.font. The own font's advances are
// multiplied by the size: pieces of 0.5 and 0.25 at size 12 give 9.
double StyleMeasure::operator()(const QString& text, StyleRef style) const {
  if (text.isEmpty())
    return 0.0;
  const TextStyle& s = styles_.at(size_t(style));
  if (const std::shared_ptr<const ReusableFont> own = own_font_for(text, style)) {
    double em = 0;
    const std::optional<std::vector<CodedPiece>> pieces = own->encode(text);
    for (const CodedPiece& p : *pieces)
      em += p.advance;
    return em * s.size;
  }
  if (const std::shared_ptr<const Metrics> m = embedded_metrics(text, style))
    return m->text_length(text, s.size);
  return text_length(text, s.font, s.size);
}

QList<double> StyleMeasure::advances(const QString& text, StyleRef style) const {
  const TextStyle& s = styles_.at(size_t(style));
  if (const std::shared_ptr<const ReusableFont> own = own_font_for(text, style)) {
    // Per code point; a ligature's advance goes to its first character.
    QList<double> per_unit(text.size(), 0.0);
    const std::optional<std::vector<CodedPiece>> pieces = own->encode(text);
    for (const CodedPiece& p : *pieces)
      per_unit[p.start] = p.advance * s.size;
    // per_unit is indexed by UTF-16 unit and out by code point, so a surrogate pair gives one
    // entry. At size 10, "fia" coded as a ligature of 0.5 and an "a" of 0.5 gives 5, 0, 5.
    QList<double> out;
    for (qsizetype i = 0; i < text.size(); ++i) {
      out.append(per_unit[i]);
      if (text.at(i).isHighSurrogate() && i + 1 < text.size())
        ++i;
    }
    return out;
  }
  const std::shared_ptr<const Metrics> embedded = embedded_metrics(text, style);
  const std::shared_ptr<const Metrics> m = embedded ? embedded : metrics(s.font);
  QList<double> out;
  for (char32_t c : text.toUcs4())
    out.append(m->text_length(QString::fromUcs4(&c, 1), s.size));
  return out;
}

namespace {

struct Match {
  int a = 0, b = 0, size = 0;
};

// Lengths of the common substrings ending at each position of b, for the previous and the
// current position of a, indexed by b's position + 1; only the entries written are reset.
struct MatchRows {
  explicit MatchRows(qsizetype n) : previous(size_t(n) + 1, 0), current(size_t(n) + 1, 0) {}
  std::vector<int> previous, current;
  std::vector<int> previous_set, current_set;
};

// The longest common substring of a[alo, ahi) and b[blo, bhi): earliest in a, then in b.
Match longest_match(const QString& a, const QHash<QChar, std::vector<int>>& b2j, int alo, int ahi,
                    int blo, int bhi, MatchRows& rows) {
  // Each length is one more than the length found for the previous character of a at the position
  // before j, which the shift by one puts at previous[j]; index 0 stays 0. With a "xab" and b
  // "ab", 'a' gives 1, then 'b' reads that 1 and gives 2, so best becomes {1, 0, 2}. Positions
  // before blo are not written, so a run cannot reach back across the range's start.
  Match best{alo, blo, 0};
  for (int i = alo; i < ahi; ++i) {
    const auto it = b2j.constFind(a.at(i));
    if (it != b2j.constEnd()) {
      const std::vector<int>& positions = *it;
      for (auto p = std::lower_bound(positions.begin(), positions.end(), blo);
           p != positions.end() && *p < bhi; ++p) {
        const int j = *p;
        const int k = rows.previous[size_t(j)] + 1;
        rows.current[size_t(j) + 1] = k;
        rows.current_set.push_back(j + 1);
        if (k > best.size)
          best = Match{i - k + 1, j - k + 1, k};
      }
    }
    // The row just read is zeroed before the swap, so the next current row starts at zero, and
    // only the touched cells cost time.
    for (int t : rows.previous_set)
      rows.previous[size_t(t)] = 0;
    rows.previous_set.clear();
    std::swap(rows.previous, rows.current);
    std::swap(rows.previous_set, rows.current_set);
  }
  // The rows serve the next range as well, so they have to be left all zero.
  for (int t : rows.previous_set)
    rows.previous[size_t(t)] = 0;
  rows.previous_set.clear();
  return best;
}

// Takes the longest match, then does the same on its left and right, with a list in place of
// recursion; the matches come out unordered, hence the sort. The empty match at the end lets
// carry_styles treat a changed tail like any other gap. "abc" against "abXc" gives {0, 0, 2}, {2,
// 3, 1}, {3, 4, 0}.
QList<Match> matching_blocks(const QString& a, const QString& b) {
  QHash<QChar, std::vector<int>> b2j;
  for (int j = 0; j < int(b.size()); ++j)
    b2j[b.at(j)].push_back(j);
  QList<Match> found;
  MatchRows rows(b.size());
  QList<std::array<int, 4>> queue{{0, int(a.size()), 0, int(b.size())}};
  while (!queue.isEmpty()) {
    const auto [alo, ahi, blo, bhi] = queue.takeLast();
    const Match m = longest_match(a, b2j, alo, ahi, blo, bhi, rows);
    if (m.size == 0)
      continue;
    found.append(m);
    if (alo < m.a && blo < m.b)
      queue.append({alo, m.a, blo, m.b});
    if (m.a + m.size < ahi && m.b + m.size < bhi)
      queue.append({m.a + m.size, ahi, m.b + m.size, bhi});
  }
  std::sort(found.begin(), found.end(),
            [](const Match& x, const Match& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; });
  QList<Match> merged;
  for (const Match& m : found) {
    if (!merged.isEmpty() && merged.last().a + merged.last().size == m.a &&
        merged.last().b + merged.last().size == m.b)
      merged.last().size += m.size;
    else
      merged.append(m);
  }
  merged.append(Match{int(a.size()), int(b.size()), 0});
  return merged;
}

// Beyond this product of lengths the full matching is too slow for an interactive edit.
constexpr double MATCH_WORK_LIMIT = 4e6;

// Matches only the common start and end; whatever lies between counts as replaced. The suffix is
// limited to what the prefix left over, so the two cannot overlap: "aa" against "aaa" gives a
// prefix of 2 and no suffix.
QList<Match> cheap_blocks(const QString& a, const QString& b) {
  int p = 0;
  while (p < a.size() && p < b.size() && a.at(p) == b.at(p))
    ++p;
  int s = 0;
  while (s < a.size() - p && s < b.size() - p && a.at(a.size() - 1 - s) == b.at(b.size() - 1 - s))
    ++s;
  QList<Match> out;
  if (p > 0)
    out.append(Match{0, 0, p});
  if (s > 0)
    out.append(Match{int(a.size()) - s, int(b.size()) - s, s});
  out.append(Match{int(a.size()), int(b.size()), 0});
  return out;
}

} // namespace

// Matched characters keep their style and new ones borrow from the old text around them. Without
// old text or old styles the result is -1 throughout, which the caller has to replace.
QList<StyleRef> carry_styles(const QString& old_text, const QList<StyleRef>& old_styles,
                             const QString& new_text) {
  QList<StyleRef> out(new_text.size(), -1);
  if (old_styles.isEmpty() || old_text.isEmpty())
    return out;
  const int last_old = int(old_styles.size()) - 1;
  auto old_at = [&](int i) { return old_styles.at(std::clamp(i, 0, last_old)); };
  const QList<Match> blocks = double(old_text.size()) * double(new_text.size()) <= MATCH_WORK_LIMIT
                                  ? matching_blocks(old_text, new_text)
                                  : cheap_blocks(old_text, new_text);
  int i = 0, j = 0;
  for (const Match& m : blocks) {
    // A replacement takes the style of the first old character it replaces; a pure insertion takes
    // that of the character before it, or the first one's at the very start. Old "ab" in styles 1
    // and 2, changed to "aXb", gives X style 1.
    if (j < m.b) {
      // Replacement or insertion before this match.
      const StyleRef s = i < m.a ? old_at(i) : old_at(i == 0 ? 0 : i - 1);
      for (int k = j; k < m.b; ++k)
        out[k] = s;
    }
    for (int k = 0; k < m.size; ++k)
      out[m.b + k] = old_at(m.a + k);
    i = m.a + m.size;
    j = m.b + m.size;
  }
  StyleRef previous = old_styles.first();
  for (StyleRef& s : out) {
    if (s < 0)
      s = previous;
    previous = s;
  }
  return out;
}

namespace {

Row compact(const QList<QPair<QChar, StyleRef>>& chars) {
  Row row;
  for (const auto& [c, s] : chars) {
    if (row.isEmpty() || row.last().style != s)
      row.append(Piece{QString(), s});
    row.last().text += c;
  }
  return row;
}

} // namespace

// Puts words on a row while they fit. Only spaces part words, and a run of them shrinks to one; a
// word wider than the column gets a row of its own, uncut. The list of styles needs an entry for
// each character of the text.
QList<Row> reflow(const QString& text, const QList<StyleRef>& styles, double width,
                  const std::function<double(const QString&, StyleRef)>& measure) {
  QList<Row> rows;
  QHash<StyleRef, double> space_width;
  auto space = [&](StyleRef s) {
    const auto it = space_width.constFind(s);
    if (it != space_width.constEnd())
      return *it;
    return *space_width.insert(s, measure(QStringLiteral(" "), s));
  };
  int start = 0;
  // The test is <= so that a text ending in a line break still gives its last, empty row.
  while (start <= text.size()) {
    int end = int(text.indexOf(QLatin1Char('\n'), start));
    if (end < 0)
      end = int(text.size());
    const QString paragraph = text.mid(start, end - start);
    if (paragraph.trimmed().isEmpty()) {
      rows.append(Row{});
    } else {
      using Word = QList<QPair<QChar, StyleRef>>;
      QList<Word> words;
      Word current;
      for (int k = start; k < end; ++k) {
        if (text.at(k) == QLatin1Char(' ')) {
          if (!current.isEmpty())
            words.append(current);
          current.clear();
        } else {
          current.append({text.at(k), styles.at(k)});
        }
      }
      if (!current.isEmpty())
        words.append(current);
      Word row;
      double w_row = 0;
      for (const Word& word : words) {
        double w_word = 0;
        for (const Piece& p : compact(word))
          w_word += measure(p.text, p.style);
        // With a width of 100, a row of 60, a space of 5 and a word of 40 make 105, so the word
        // opens a new row and no space is added.
        if (!row.isEmpty() && w_row + space(word.first().second) + w_word > width) {
          rows.append(compact(row));
          row = word;
          w_row = w_word;
          continue;
        }
        if (!row.isEmpty()) {
          const StyleRef s = row.last().second;
          row.append({QLatin1Char(' '), s});
          w_row += space(s);
        }
        row.append(word);
        w_row += w_word;
      }
      rows.append(compact(row));
    }
    start = end + 1;
  }
  if (rows.isEmpty())
    rows.append(Row{});
  return rows;
}

// The same filling for text in a single style, parted at any whitespace. The result has at least
// one line, an empty one when there are no words; styled_row takes the first line without testing
// for it.
QStringList wrap_text(const QString& text, const QString& key, double size, double width) {
  const QStringList words =
      text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  QStringList lines;
  QString current;
  for (const QString& word : words) {
    const QString candidate = (current + QLatin1Char(' ') + word).trimmed();
    if (!current.isEmpty() && text_length(candidate, key, size) > width) {
      lines.append(current);
      current = word;
    } else {
      current = candidate;
    }
  }
  lines.append(current);
  return lines;
}

namespace {

TextStyle style_of(const QVariantMap& r) {
  TextStyle s;
  s.font = r.value(QStringLiteral("font")).toString();
  s.size = r.value(QStringLiteral("size")).toDouble();
  const QVariantList c = r.value(QStringLiteral("color")).toList();
  for (int k = 0; k < 3 && k < c.size(); ++k)
    s.color[k] = c.at(k).toDouble();
  s.rawfont = r.value(QStringLiteral("rawfont")).toString();
  return s;
}

QRectF box_of(const QVariant& v) {
  const QVariantList b = v.toList();
  if (b.size() != 4)
    return {};
  return QRectF(QPointF(b[0].toDouble(), b[1].toDouble()),
                QPointF(b[2].toDouble(), b[3].toDouble()));
}

// Carriage returns go with the other control characters, so CR LF becomes a plain line break. Tabs
// stay because plan_list reads an item's level from them.
QString clean_text(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    if (c == QLatin1Char('\n') || c == QLatin1Char('\t') ||
        !(c.unicode() < 0x20 || c.unicode() == 0x7F))
      out += c;
  }
  return out;
}

// One character is swapped for one, so the length stays the same and styles kept per character
// still line up.
QString flat(QString text) {
  text.replace(QChar(0x00A0), QLatin1Char(' '));
  text.replace(QLatin1Char('\t'), QLatin1Char(' '));
  return text;
}

struct PlanSpan {
  QString text;
  double origin_x = 0;
  QRectF bbox;
  StyleRef style = 0;
};

struct PlanLine {
  QString text;
  double baseline = 0;
  QRectF bbox;
  QList<PlanSpan> spans; // left to right
  StyleRef style = 0;    // its line style
};

// The constructor reads the block into lines and spans and fills plan_.styles; run then picks one
// of three ways, each of which writes its result into plan_. As run moves plan_ out at the end, an
// instance serves a single call.
class Planner {
public:
  Planner(const QVariantMap& block, const EmbeddedFonts& fonts, const OwnFonts& own)
      : block_(block), measure_(plan_.styles, fonts, own) {
    // Entry 0 is the block's own style, which a line without a style falls back to. A first line
    // with a style and two spans then takes 1, 2 and 3.
    plan_.styles.push_back(style_of(block.value(QStringLiteral("style")).toMap()));
    size_ = plan_.styles[0].size;
    bbox_ = box_of(block.value(QStringLiteral("bbox")));
    line_h_ = block.value(QStringLiteral("line_h")).toDouble();
    // Written as a negation so that NaN is caught too; a size of 12 gives a height of 15.
    if (!(line_h_ > 0))
      line_h_ = size_ * 1.25;
    first_baseline_ = block.value(QStringLiteral("first_baseline")).toDouble();
    align_ = block.value(QStringLiteral("align")).toString();
    right_limit_ = block.value(QStringLiteral("right_limit"), bbox_.right()).toDouble();
    const QVariantList styles = block.value(QStringLiteral("line_styles")).toList();
    const QVariantList lines = block.value(QStringLiteral("lines")).toList();
    for (qsizetype k = 0; k < lines.size(); ++k) {
      const QVariantMap l = lines[k].toMap();
      PlanLine line;
      line.text = l.value(QStringLiteral("text")).toString();
      line.baseline = l.value(QStringLiteral("baseline")).toDouble();
      line.bbox = box_of(l.value(QStringLiteral("bbox")));
      line.style = 0;
      if (k < styles.size()) {
        plan_.styles.push_back(style_of(styles[k].toMap()));
        line.style = StyleRef(plan_.styles.size() - 1);
      }
      for (const QVariant& sv : l.value(QStringLiteral("spans")).toList()) {
        const QVariantMap s = sv.toMap();
        PlanSpan span;
        span.text = s.value(QStringLiteral("text")).toString();
        span.origin_x = s.value(QStringLiteral("origin")).toList().value(0).toDouble();
        span.bbox = box_of(s.value(QStringLiteral("bbox")));
        plan_.styles.push_back(style_of(s));
        span.style = StyleRef(plan_.styles.size() - 1);
        line.spans.append(span);
      }
      lines_.append(line);
    }
  }

  // Left or justified paragraphs of two lines or more are reflowed, lists have their own way, and
  // the rest goes row by row. An empty alignment counts as left here, and x_for treats it so too.
  BlockPlan run(const QString& raw_text) {
    const QString text = clean_text(raw_text);
    const QVariant list = block_.value(QStringLiteral("list"));
    const bool is_list = list.isValid() && !list.isNull() && !list.toMap().isEmpty();
    const QString align = align_.isEmpty() ? QStringLiteral("left") : align_;
    if (!is_list &&
        block_.value(QStringLiteral("mode")).toString() == QStringLiteral("paragraph") &&
        (align == QStringLiteral("left") || align == QStringLiteral("justify")) &&
        lines_.size() >= 2)
      plan_reflow(text);
    else if (is_list)
      plan_list(text, list.toMap());
    else
      plan_rows(text);
    return std::move(plan_);
  }

private:
  double measure(const QString& text, StyleRef s) const { return measure_(text, s); }

  void place(double x, double baseline, const QString& text, StyleRef s) {
    if (!text.trimmed().isEmpty())
      plan_.placements.append(Placement{x, baseline, text, s});
  }

  void replace_all() {
    for (int k = 0; k < int(lines_.size()); ++k)
      plan_.replaced_rows.insert(k);
  }

  // Right alignment works from the block's right edge and ignores x_left and width. Centred, a
  // text 100 wide in a width of 200 from 50 starts at 100.
  double x_for(const QString& text, StyleRef s, double x_left, double width) const {
    const double w = measure(text, s);
    if (align_ == QStringLiteral("right"))
      return bbox_.right() - w;
    if (align_ == QStringLiteral("center"))
      return x_left + (width - w) / 2.0;
    return x_left;
  }

  // Rebuilds the old text with one style per character, carries the styles over to the new text,
  // wraps that to the old column and places every row anew. old_text and old_styles have to grow
  // together, added spaces included.
  void plan_reflow(const QString& text) {
    plan_.way = QStringLiteral("reflow");
    QString old_text;
    QList<StyleRef> old_styles;
    for (const PlanLine& line : lines_) {
      QList<PlanSpan> spans = line.spans;
      std::stable_sort(spans.begin(), spans.end(), [](const PlanSpan& a, const PlanSpan& b) {
        return a.origin_x < b.origin_x;
      });
      bool gave = false;
      for (const PlanSpan& s : spans) {
        const QString t = flat(s.text);
        if (t.isEmpty())
          continue;
        // A line end separates words: the previous line's last run gets its space.
        if (!gave && !old_text.isEmpty() && !old_text.endsWith(QLatin1Char(' '))) {
          old_text += QLatin1Char(' ');
          old_styles.append(old_styles.last());
        }
        gave = true;
        old_text += t;
        for (qsizetype k = 0; k < t.size(); ++k)
          old_styles.append(s.style);
      }
    }
    QStringList parts = flat(text).split(QLatin1Char('\n'));
    for (QString& p : parts)
      p = p.trimmed();
    QString joined = parts.join(QLatin1Char('\n'));
    // A single break becomes a space, while two or more in a row stay: "a", "b", an empty line and
    // "c" become "a b", an empty row and "c". Line separators are turned into breaks only after
    // this loop, or they would become spaces too.
    for (qsizetype k = 0; k < joined.size(); ++k)
      if (joined.at(k) == QLatin1Char('\n') && (k == 0 || joined.at(k - 1) != QLatin1Char('\n')) &&
          (k + 1 >= joined.size() || joined.at(k + 1) != QLatin1Char('\n')))
        joined[k] = QLatin1Char(' ');
    // A line separator is a break the user typed inside the paragraph: a row ends there.
    for (QChar& c : joined)
      if (c == QChar::LineSeparator)
        c = QLatin1Char('\n');
    QList<StyleRef> styles = carry_styles(old_text, old_styles, joined);
    for (StyleRef& s : styles)
      if (s < 0)
        s = 0;
    // The column in advance widths, as the rows are measured: the block's box is made of the
    // glyphs' tight boxes, narrower by the side bearings, and the longest old row would no
    // longer fit in it. Rows start where the old ones did.
    const double left = block_start();
    double right = bbox_.right();
    for (const PlanLine& line : lines_) {
      const PlanSpan* last = nullptr;
      for (const PlanSpan& s : line.spans)
        if (!last || s.origin_x > last->origin_x)
          last = &s;
      if (last)
        right = std::max(right, last->origin_x + measure(flat(last->text), last->style));
    }
    // The extra 0.01 keeps a rounding error from pushing the last word off a row that fits
    // exactly. A very narrow block still gets four times the size, 48 at size 12.
    const double width = std::max(right - left + 0.01, size_ * 4);
    const bool justify = align_ == QStringLiteral("justify");
    auto measure_fn = [this](const QString& t, StyleRef s) { return measure(t, s); };
    // Paragraph by paragraph, so that the last row of each is known: it keeps its natural
    // spacing when the others are set flush to both edges.
    QList<Row> rows;
    QList<bool> last_of_paragraph;
    for (qsizetype start = 0; start <= joined.size();) {
      qsizetype end = joined.indexOf(QLatin1Char('\n'), start);
      if (end < 0)
        end = joined.size();
      const QList<Row> part =
          reflow(joined.mid(start, end - start), styles.mid(start, end - start), width, measure_fn);
      for (qsizetype k = 0; k < part.size(); ++k) {
        rows.append(part[k]);
        last_of_paragraph.append(k + 1 == part.size());
      }
      start = end + 1;
    }
    for (qsizetype r = 0; r < rows.size(); ++r) {
      double natural = 0;
      int spaces = 0;
      for (const Piece& p : rows[r]) {
        natural += measure(p.text, p.style);
        spaces += int(p.text.count(QLatin1Char(' ')));
      }
      double spacing = 0;
      // The free width is shared among the row's spaces: a column of 200 with 188 of text and 4
      // spaces gives 3 each. The maximum with 0 keeps an overlong row from being squeezed.
      if (justify && !last_of_paragraph[r] && spaces > 0)
        spacing = std::max(0.0, (right - left - natural) / double(spaces));
      double x = left;
      const double baseline = first_baseline_ + double(r) * line_h_;
      for (const Piece& p : rows[r]) {
        // A blank piece is not placed but still moves x, so what follows it stays in position.
        if (!p.text.trimmed().isEmpty())
          plan_.placements.append(Placement{x, baseline, p.text, p.style, spacing});
        x += measure(p.text, p.style) + spacing * double(p.text.count(QLatin1Char(' ')));
      }
    }
    // The distance the last baseline moves: five rows from 100 at 15 end at 160, and with an old
    // last baseline of 145 the delta is 15.
    plan_.delta = first_baseline_ + double(rows.size() - 1) * line_h_ - last_baseline();
    plan_.rows_after = int(rows.size());
    replace_all();
  }

  // Where a row's text starts: its first character's origin, which lies left of its glyphs'
  // box by the side bearing; the box's edge when the origin is far from it.
  static double line_start(const PlanLine& line) {
    double x = line.bbox.left();
    bool found = false;
    for (const PlanSpan& s : line.spans)
      if (!found || s.origin_x < x) {
        x = s.origin_x;
        found = true;
      }
    // The height of the line's box is the tolerance: with a left edge of 50 and a height of 12, an
    // origin of 49.2 is used and one of 20 is not.
    const double size = line.spans.isEmpty() ? 0.0 : line.bbox.height();
    return found && std::abs(x - line.bbox.left()) <= size ? x : line.bbox.left();
  }

  double block_start() const {
    double x = bbox_.left();
    for (qsizetype k = 0; k < lines_.size(); ++k)
      x = k == 0 ? line_start(lines_[k]) : std::min(x, line_start(lines_[k]));
    return x;
  }

  double last_baseline() const {
    return lines_.isEmpty() ? first_baseline_ : lines_.last().baseline;
  }

  // Keeps a bullet the font covers and otherwise takes the first of three common ones that it
  // does. When asking the metrics throws, covered answers true, so the bullet is kept.
  static QString safe_bullet(const QString& bullet, const QString& font) {
    auto covered = [&](const QString& b) {
      try {
        return metrics(font)->covers(b);
      } catch (...) {
        return true;
      }
    };
    if (bullet != QStringLiteral("\uFFFD") && !is_number_marker(bullet) && covered(bullet))
      return bullet;
    for (const QString& b : {QStringLiteral("\u2022"), QStringLiteral("-"), QStringLiteral("*")})
      if (covered(b))
        return b;
    return QStringLiteral("-");
  }

  // Each line that is not blank becomes an item: its indentation gives the level, the level gives
  // the positions, and the marker is the typed one or the level's own. Everything is placed in the
  // block's style.
  void plan_list(const QString& text, const QVariantMap& list) {
    plan_.way = QStringLiteral("list");
    struct Level {
      double bullet_x, text_x;
      QString bullet;
    };
    QList<Level> levels;
    for (const QVariant& v : list.value(QStringLiteral("levels")).toList()) {
      const QVariantMap m = v.toMap();
      levels.append(Level{m.value(QStringLiteral("bullet_x")).toDouble(),
                          m.value(QStringLiteral("text_x")).toDouble(),
                          m.value(QStringLiteral("bullet")).toString()});
    }
    if (levels.isEmpty())
      levels.append(Level{list.value(QStringLiteral("bullet_x")).toDouble(),
                          list.value(QStringLiteral("text_x")).toDouble(),
                          list.value(QStringLiteral("default_bullet")).toString()});
    const int count = int(levels.size());
    const double step =
        count >= 2 ? levels[1].bullet_x - levels[0].bullet_x : size_ * INDENT_STEP_EM;
    const double last_gap = levels.last().text_x - levels.last().bullet_x;
    const QStringList cycle{QStringLiteral("\u2022"), QStringLiteral("\u25E6"),
                            QStringLiteral("\u25AA")};
    // Levels beyond the known ones continue the pattern. With two levels, bullets at 50 and 70 and
    // the last text at 82, level 3 gets its bullet at 70 + 20 * 2 = 110 and its text at 122.
    auto geometry = [&](int lv) {
      if (lv < count)
        return levels[lv];
      const double bx = levels.last().bullet_x + step * double(lv - count + 1);
      return Level{bx, bx + last_gap, cycle[lv % 3]};
    };
    // Four entries more than the known levels, because the level below is capped at count + 3.
    QList<int> counters(count + 4, 0);
    double baseline = first_baseline_;
    bool placed = false;
    double last_placed = 0;
    const TextStyle& base = plan_.styles[0];
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
      if (raw.trimmed().isEmpty())
        continue;
      // The indentation is read from raw, before flat turns tabs into spaces. One tab and four
      // spaces make level 2; a rest of fewer than four spaces is dropped.
      int tabs = 0, spaces = 0;
      for (QChar c : raw) {
        if (c == QLatin1Char('\t'))
          ++tabs;
        else if (c == QLatin1Char(' '))
          ++spaces;
        else if (!c.isSpace())
          break;
      }
      const int level = std::min(tabs + spaces / 4, count + 3);
      const Level g = geometry(level);
      const double width = std::max(right_limit_ - g.text_x, size_ * 3);
      QString item = flat(raw).trimmed();
      QString marker = line_bullet(item);
      if (!marker.isEmpty())
        item = item.mid(marker.size()).trimmed();
      else
        marker = g.bullet;
      // An item resets the counters of the deeper levels, so a nested list starts again at 1 under
      // the next item.
      counters[level] += 1;
      for (int d = level + 1; d < counters.size(); ++d)
        counters[d] = 0;
      // The number comes from the counter, and only the last character of the marker is kept: a
      // marker such as "7." on the third item becomes "3.".
      if (is_number_marker(marker))
        marker = QString::number(counters[level]) + marker.right(1);
      else
        marker = safe_bullet(marker, base.font);
      place(g.bullet_x, baseline, marker, 0);
      placed = true;
      last_placed = baseline;
      const QStringList wrapped = wrap_text(item, base.font, base.size, width);
      // An item without text still has one empty line here, so its marker keeps a row to itself.
      for (const QString& w : wrapped) {
        place(x_for(w, 0, g.text_x, width), baseline, w, 0);
        last_placed = baseline;
        baseline += line_h_;
        ++plan_.rows_after;
      }
    }
    plan_.delta = placed ? last_placed - last_baseline() : 0.0;
    replace_all();
  }

  struct NewRow {
    QString text;
    StyleRef style = 0;
    double left = 0;
  };

  // Compares the new rows with the old, keeps the equal ones at the start and at the end, and
  // places only those between. The kept rows at the end are listed in suffix_rows and not placed
  // again.
  void plan_rows(const QString& text) {
    plan_.way = QStringLiteral("rows");
    QStringList old_rows;
    for (const PlanLine& line : lines_)
      old_rows.append(flat(line.text).trimmed());
    const int n_old = int(old_rows.size());
    const QString mode = block_.value(QStringLiteral("mode")).toString();
    // Paragraphs wrap at the box, right-aligned blocks may grow leftward to left_limit and the
    // others up to right_limit; none gets less than the box's width.
    double width = 0;
    if (align_ == QStringLiteral("right"))
      width = std::max(bbox_.right() -
                           block_.value(QStringLiteral("left_limit"), bbox_.left()).toDouble(),
                       bbox_.width());
    else if (mode == QStringLiteral("paragraph"))
      width = bbox_.width();
    else
      width = std::max(right_limit_ - bbox_.left(), bbox_.width());
    QStringList hard = flat(text).split(QLatin1Char('\n'));
    for (QString& h : hard)
      h = h.trimmed();
    while (!hard.isEmpty() && hard.last().isEmpty())
      hard.removeLast();
    QList<NewRow> rows;
    for (int i = 0; i < int(hard.size()); ++i) {
      const StyleRef style = n_old > 0 ? lines_[std::min(i, n_old - 1)].style : 0;
      const double left = i < n_old ? line_start(lines_[i]) : block_start();
      const QString& h = hard[i];
      // A row equal to an old one is not wrapped again, since a small difference in the measured
      // width could split a row that stood whole in the document.
      if (h.isEmpty() || old_rows.contains(h)) {
        rows.append(NewRow{h, style, left});
        continue;
      }
      const TextStyle& s = plan_.styles[size_t(style)];
      for (const QString& w : wrap_text(h, s.font, s.size, width))
        rows.append(NewRow{w, style, left});
    }
    const int n_new = int(rows.size());
    int p = 0;
    while (p < n_old && p < n_new && old_rows[p] == rows[p].text)
      ++p;
    // The suffix stops where the prefix ended, so no row counts twice. Old A B C against new A X Y
    // C gives p 1 and s 1: row 1 is replaced, row 2 is suffix, middle is 2 and delta one line
    // height.
    int s = 0;
    while (s < n_old - p && s < n_new - p && old_rows[n_old - 1 - s] == rows[n_new - 1 - s].text)
      ++s;
    plan_.delta = double(n_new - n_old) * line_h_;
    plan_.rows_after = n_new;
    double base = first_baseline_;
    // New rows start on the baseline of the first old row not in the prefix or, when the prefix
    // takes in all the old rows, one gap after the last.
    if (p < n_old)
      base = lines_[p].baseline;
    else if (n_old > 0) {
      const QVariantList gaps = block_.value(QStringLiteral("gaps")).toList();
      base = lines_.last().baseline + (gaps.isEmpty() ? line_h_ : gaps.last().toDouble());
    }
    for (int k = p; k < n_old - s; ++k)
      plan_.replaced_rows.insert(k);
    for (int k = n_old - s; k < n_old; ++k)
      plan_.suffix_rows.insert(k);
    const int middle = n_new - s - p;
    // For one row replaced by one, styled_row is tried first, because the loop below would set the
    // whole row in a single style.
    if (middle == 1 && n_old - s - p == 1 && p < n_old &&
        !block_.value(QStringLiteral("force_flat_row")).toBool() &&
        styled_row(rows[p].text, lines_[p], base))
      return;
    for (int k = 0; k < middle; ++k) {
      const NewRow& row = rows[p + k];
      if (row.text.isEmpty())
        continue;
      const double x_left = align_ == QStringLiteral("center") ? bbox_.left() : row.left;
      place(x_for(row.text, row.style, x_left, width), base + double(k) * line_h_, row.text,
            row.style);
    }
  }

  // One changed row whose unchanged leading and trailing pieces keep their places and styles.
  bool styled_row(const QString& r, const PlanLine& line, double base) {
    // The old pieces are matched against the new row from both ends, and only the middle is set
    // anew. Each return of false comes before the first placement, so the caller can fall back
    // with nothing to undo.
    QList<PlanSpan> pieces;
    for (const PlanSpan& s : line.spans)
      if (!s.text.trimmed().isEmpty())
        pieces.append(s);
    const int count = int(pieces.size());
    if (count <= 1)
      return false;
    QList<int> starts;
    int pos = 0, lead = 0;
    for (const PlanSpan& piece : pieces) {
      int q = pos;
      while (q < r.size() && r.at(q) == QLatin1Char(' '))
        ++q;
      const QString t = flat(piece.text).trimmed();
      if (!r.mid(q).startsWith(t))
        break;
      starts.append(q);
      pos = q + int(t.size());
      ++lead;
    }
    // All pieces matched but text is left over, so the last piece counts as changed. "Total:" and
    // "10" against "Total: 10 EUR" go from lead 2 back to 1, with pos at 7.
    if (lead == count && !r.mid(pos).trimmed().isEmpty()) {
      --lead;
      pos = starts[lead];
    }
    int end = int(r.size()), trail = 0;
    for (int k = count - 1; k >= lead; --k) {
      int e = end;
      while (e > pos && r.at(e - 1) == QLatin1Char(' '))
        --e;
      const QString t = flat(pieces[k].text).trimmed();
      const int st = e - int(t.size());
      if (st < pos || r.mid(st, t.size()) != t)
        break;
      ++trail;
      end = st;
    }
    const int middle_count = count - lead - trail;
    // Zero means that no old piece changed, as when "a" and "b" become "a x b"; there is then no
    // changed piece to lend its place and style. A middle as large as count means nothing was
    // kept.
    if (middle_count <= 0 || middle_count >= count)
      return false;
    const PlanSpan& first_mid = pieces[lead];
    const PlanSpan& last_mid = pieces[lead + middle_count - 1];
    const QString mid_text = r.mid(pos, std::max(0, end - pos)).trimmed();
    const double old_w = last_mid.bbox.right() - first_mid.origin_x;
    const double new_w = mid_text.isEmpty() ? 0.0 : measure(mid_text, first_mid.style);
    // Trailing pieces move by the change in width: 40 replaced by 52 moves a piece from 200 to
    // 212.
    const double dx = new_w - old_w;
    const bool fits = trail > 0 ? pieces.last().bbox.right() + dx <= right_limit_ + 1
                                : first_mid.origin_x + new_w <= right_limit_ + 2;
    if (qEnvironmentVariableIsSet("MORVENA_DEBUG_ROW"))
      std::printf("ROW pezzi=%d prima=%d dopo=%d old_w=%.1f new_w=%.1f x0=%.1f limite=%.1f "
                  "ci_sta=%s\n",
                  count, lead, trail, old_w, new_w, first_mid.origin_x, right_limit_,
                  fits ? "True" : "False");
    // Text that does not fit can run on to further rows only when it ends the row; with pieces
    // after it the whole row goes back to plan_rows.
    if (!fits && (trail > 0 || mid_text.isEmpty()))
      return false;
    for (int k = 0; k < lead; ++k)
      place(pieces[k].origin_x, base, pieces[k].text, pieces[k].style);
    if (fits) {
      place(first_mid.origin_x, base, mid_text, first_mid.style);
      for (int k = count - trail; k < count; ++k)
        place(pieces[k].origin_x + dx, base, pieces[k].text, pieces[k].style);
      return true;
    }
    const TextStyle& ms = plan_.styles[size_t(first_mid.style)];
    const double first_width = std::max(right_limit_ - first_mid.origin_x, ms.size * 3);
    const double next_width = std::max(right_limit_ - line.bbox.left(), ms.size * 3);
    const QStringList first = wrap_text(mid_text, ms.font, ms.size, first_width);
    QStringList rest_words =
        mid_text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // wrap_text parts the text in the same way and joins words with single spaces, so the words on
    // its first line tell how many are used: of "aa bb cc" with "aa bb" on that line, "cc" is
    // left.
    const qsizetype used = first.first().split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
    rest_words = rest_words.mid(used);
    place(first_mid.origin_x, base, first.first(), first_mid.style);
    int extra = 0;
    if (!rest_words.isEmpty())
      for (const QString& w :
           wrap_text(rest_words.join(QLatin1Char(' ')), ms.font, ms.size, next_width)) {
        ++extra;
        place(line.bbox.left(), base + double(extra) * line_h_, w, first_mid.style);
      }
    // plan_rows counted one row for this line, so the extra ones are added here: two at a line
    // height of 15 add 30.
    plan_.delta += double(extra) * line_h_;
    plan_.rows_after += extra;
    return true;
  }

  const QVariantMap& block_;
  // Declared before measure_, whose constructor is given plan_.styles: members are built in the
  // order of their declaration.
  BlockPlan plan_;
  StyleMeasure measure_;
  QList<PlanLine> lines_;
  double size_ = 12, line_h_ = 15, first_baseline_ = 0, right_limit_ = 0;
  QRectF bbox_;
  QString align_;
};

} // namespace

BlockPlan plan_block(const QVariantMap& block, const QString& new_text, const EmbeddedFonts& fonts,
                     const OwnFonts& own) {
  Planner planner(block, fonts, own);
  return planner.run(new_text);
}

} // namespace text_edit
