#include "core/text/text_blocks.h"

#include "core/fonts/font_metrics.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace text_edit {
namespace {

// Includes characters that are also ordinary punctuation, such as the hyphen and the asterisk, so
// line_bullet also asks for a space or the end of the text after them.
const QString BULLET_CHARS =
    QStringLiteral("\u2022\u25E6\u25AA\u00B7\u2023\u2013-*\u2219\u25CF\uFFFD");

QVariantList box_list(const QRectF& r) { return {r.left(), r.top(), r.right(), r.bottom()}; }

QVariantList colour_list(const std::array<double, 3>& c) { return {c[0], c[1], c[2]}; }

// A null rectangle has zero width and height and stands for "nothing gathered yet", so a union can
// start from a default QRectF without drawing in the origin.
QRectF unite(const QRectF& a, const QRectF& b) {
  if (a.isNull())
    return b;
  if (b.isNull())
    return a;
  return a.united(b);
}

// Largest minus smallest within the tolerance.
bool near(const QList<double>& values, double tolerance) {
  if (values.isEmpty())
    return true;
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  return *hi - *lo <= tolerance;
}

// A failed measurement counts as zero width: the text start worked out from it in build is then
// just the bullet's left edge plus 0.35 of the size.
double safe_length(const QString& text, const QString& key, double size) {
  try {
    return text_length(text, key, size);
  } catch (...) {
    return 0.0;
  }
}

// Negative when the boxes are apart vertically, so callers compare it with a small positive
// amount.
double vertical_overlap(const QRectF& a, const QRectF& b) {
  return std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
}

// Either the left edges nearly agree or the lines overlap by more than half of the narrower one. A
// line from 72 to 300 and one from 150 to 250 overlap by 100, more than 50, so they share a column
// although their left edges differ by 78.
bool same_column(const VisualLine& a, const VisualLine& b) {
  if (std::abs(a.bbox.left() - b.bbox.left()) <= COL_X_TOL)
    return true;
  const double overlap =
      std::min(a.bbox.right(), b.bbox.right()) - std::max(a.bbox.left(), b.bbox.left());
  const double narrower = std::max(1.0, std::min(a.bbox.width(), b.bbox.width()));
  return overlap > narrower / 2.0;
}

// Expects `bullet` to be what line_bullet found in the same text; it cuts by length without
// checking. "2. Buy milk" with "2." gives "Buy milk".
QString stripped_after(const QString& text, const QString& bullet) {
  const QString t = text.trimmed();
  return t.mid(bullet.size()).trimmed();
}

} // namespace

QVariantMap style_record(const Span& span) {
  return QVariantMap{{QStringLiteral("font"), span.font},
                     {QStringLiteral("size"), span.size},
                     {QStringLiteral("color"), colour_list(span.color)},
                     {QStringLiteral("rawfont"), span.rawfont}};
}

bool is_bullet_char(QChar c) { return BULLET_CHARS.contains(c); }

// The pattern is anchored at both ends, so "12)" passes while "1234." and "1. text" do not.
bool is_number_marker(const QString& bullet) {
  static const QRegularExpression re(QStringLiteral("^\\d{1,3}[.)]$"));
  return re.match(bullet).hasMatch();
}

QString line_bullet(const QString& text) {
  static const QRegularExpression number(QStringLiteral("^(\\d{1,3}[.)])\\s+"));
  QString t = text;
  qsizetype lead = 0;
  while (lead < t.size() && t.at(lead).isSpace())
    ++lead;
  t = t.mid(lead);
  if (t.isEmpty())
    return {};
  // The marker must be followed by white space, which keeps "3.14" from being read as item 3. A
  // number marker with nothing after it is therefore not a bullet, unlike a lone bullet character
  // below.
  if (const QRegularExpressionMatch m = number.match(t); m.hasMatch())
    return m.captured(1);
  // "- item" and a lone "-" count; "-5" does not.
  if (is_bullet_char(t.at(0)) && (t.size() == 1 || t.at(1).isSpace()))
    return t.left(1);
  return {};
}

VisualLine join_line(const QList<Span>& spans, QList<int> members) {
  std::stable_sort(members.begin(), members.end(),
                   [&](int a, int b) { return spans[a].bbox.left() < spans[b].bbox.left(); });
  VisualLine line;
  line.spans = members;
  line.baseline = std::numeric_limits<double>::max();
  for (qsizetype k = 0; k < members.size(); ++k) {
    const Span& s = spans[members[k]];
    if (k > 0) {
      const Span& prev = spans[members[k - 1]];
      // A word space of a tight setting is about a fifth of an em between the glyphs' ink.
      const double gap = s.bbox.left() - prev.bbox.right();
      const bool same_size = std::abs(s.size - prev.size) <= 0.2 * std::max(s.size, prev.size);
      if ((gap >= 0.3 * prev.size || (same_size && gap >= 0.15 * prev.size)) &&
          !prev.text.endsWith(' ') && !s.text.startsWith(' '))
        line.text += QLatin1Char(' ');
    }
    line.text += s.text;
    line.baseline = std::min(line.baseline, s.baseline);
    line.bbox = unite(line.bbox, s.bbox);
  }
  if (members.isEmpty())
    line.baseline = 0;
  return line;
}

QList<VisualLine> page_lines(const QList<Span>& spans) {
  QList<int> order(spans.size());
  for (int i = 0; i < int(spans.size()); ++i)
    order[i] = i;
  // The order uses exact baselines because a comparison with a tolerance would not be a consistent
  // ordering for the sort. The tolerance is applied afterwards, when rows are formed.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    if (spans[a].baseline != spans[b].baseline)
      return spans[a].baseline < spans[b].baseline;
    return spans[a].bbox.left() < spans[b].bbox.left();
  });
  QList<QList<int>> rows;
  for (int i : order) {
    if (!rows.isEmpty()) {
      // Comparing with the row's first span, not its latest, stops a row from drifting downwards.
      // With 10-point spans at baselines 100, 103 and 106, the second joins (3 is within 4) and
      // the third starts a new row.
      const Span& first = spans[rows.last().first()];
      if (std::abs(spans[i].baseline - first.baseline) <=
          0.4 * std::max(first.size, spans[i].size)) {
        rows.last().append(i);
        continue;
      }
    }
    rows.append(QList<int>{i});
  }
  for (QList<int>& row : rows)
    std::stable_sort(row.begin(), row.end(),
                     [&](int a, int b) { return spans[a].bbox.left() < spans[b].bbox.left(); });
  // A narrower gap splits a row too when it lies on a white band that the rows around it
  // share: the gutter between two columns, or between table cells. Columns set with the same
  // baselines (LaTeX's two-column pages) leave gutters of about one em, as wide as the spaces
  // of a loose justified line, so the width alone cannot tell them apart.
  // Whether row `n` leaves white a stretch of at least GUTTER_WHITE_EM em of [from, to].
  auto white_in = [&](int n, double from, double to, double em) {
    // Sweeps from left to right: `start` is where the ink seen so far ends, and `widest` the
    // largest white stretch found. Spans are widened by 1 point on both sides. For a gap from 100
    // to 112 at 10 points, a span ending at 103 covers up to 104 and leaves 8, more than the 4
    // needed.
    double start = from, widest = 0;
    for (int i : rows[n]) { // sorted by left edge
      const double left = spans[i].bbox.left() - 1, right = spans[i].bbox.right() + 1;
      if (right <= start)
        continue;
      // Sound only because the rows were sorted by left edge above; the spans that follow start
      // even further right.
      if (left >= to)
        break;
      widest = std::max(widest, left - start);
      start = std::max(start, right);
    }
    // Counts the white after the last span, which is the whole gap when the row has no ink there.
    widest = std::max(widest, to - start);
    return widest >= GUTTER_WHITE_EM * em;
  };
  auto on_gutter = [&](int r, double from, double to) {
    const double em = spans[rows[r].first()].size;
    int considered = 0;
    for (int step : {-1, 1}) {
      // Moves along with the rows, so the reach is measured from one row to the next. At 10 points
      // a jump of more than 20 ends the search in that direction without rejecting the gutter.
      double last = spans[rows[r].first()].baseline;
      for (int k = 1, n = r + step; k <= GUTTER_ROWS && n >= 0 && n < int(rows.size());
           ++k, n += step) {
        // Only rows of the same run of text: not a page number or a heading further away.
        const double baseline = spans[rows[n].first()].baseline;
        if (std::abs(baseline - last) > GUTTER_REACH_EM * em)
          break;
        last = baseline;
        // One nearby row with ink across the gap is enough to refuse the split.
        if (!white_in(n, from, to, em))
          return false;
        ++considered;
      }
    }
    // The two rows may lie on the same side, so the first row of a text can still be split by what
    // is below it.
    return considered >= 2;
  };
  QList<VisualLine> lines;
  for (int r = 0; r < int(rows.size()); ++r) {
    const QList<int>& row = rows[r];
    QList<int> current;
    for (int i : row) {
      if (!current.isEmpty()) {
        const Span& prev = spans[current.last()];
        const double gap = spans[i].bbox.left() - prev.bbox.right();
        const double em = std::max(prev.size, spans[i].size);
        // At 10 points a gap over 22 always splits, one under 6 never does, and one in between
        // splits only on a gutter.
        if (gap > em * ROW_SPLIT_EM + 4 ||
            (gap >= em * GUTTER_MIN_EM && on_gutter(r, prev.bbox.right(), spans[i].bbox.left()))) {
          lines.append(join_line(spans, current));
          current.clear();
        }
      }
      current.append(i);
    }
    if (!current.isEmpty())
      lines.append(join_line(spans, current));
  }
  return lines;
}

namespace {

// The record goes to the caller; the line indices let page_blocks mark which lines the block has
// used.
struct Built {
  QVariantMap record;
  QList<int> lines; // indices into the page lines
};

// The block around (x, y), or with `seed` >= 0 the block of that line. Growth stops at lines
// `taken` marks (when given): they belong to a block found before.
std::optional<Built> build(const QList<Span>& spans, const QList<VisualLine>& lines, double width,
                           double x, double y, int seed = -1, const QList<bool>* taken = nullptr) {
  (void)width;
  for (int i = 0; seed < 0 && i < int(lines.size()); ++i)
    if (lines[i].bbox.adjusted(-1, -1, 1, 1).contains(QPointF(x, y)))
      seed = i;
  if (seed < 0)
    return std::nullopt;
  double seed_size = 0;
  for (int s : lines[seed].spans)
    seed_size = std::max(seed_size, spans[s].size);
  const double gap_tol = std::max(seed_size * LIST_MERGE_GAP_EM, LIST_MERGE_GAP_MIN);

  QList<int> column;
  for (int i = 0; i < int(lines.size()); ++i)
    if (i == seed || same_column(lines[seed], lines[i]))
      column.append(i);
  std::stable_sort(column.begin(), column.end(),
                   [&](int a, int b) { return lines[a].baseline < lines[b].baseline; });
  const int at = int(column.indexOf(seed));
  QList<double> accepted;
  auto accept = [&](double d) {
    if (d > gap_tol)
      return false;
    if (!accepted.isEmpty() && d > *std::min_element(accepted.begin(), accepted.end()) * 1.45 + 1)
      return false;
    accepted.append(d);
    return true;
  };
  // Two lines of one row (a gap too wide split them) are side by side, not one under the
  // other: figure labels or table cells. Growth stops before such a row rather than taking
  // one of them or both.
  auto largest_size = [&](int li) {
    double size = 0;
    for (int s : lines[li].spans)
      size = std::max(size, spans[s].size);
    return size;
  };
  auto same_row = [&](int a, int b) {
    return std::abs(lines[a].baseline - lines[b].baseline) <=
           0.4 * std::max(largest_size(a), largest_size(b));
  };
  // Growth from column position `from` to `to`, `beyond` the one after it in that direction.
  auto next_row = [&](int from, int to, int beyond) {
    if (taken && (*taken)[column[to]])
      return false;
    if (same_row(column[from], column[to]))
      return false;
    if (beyond >= 0 && beyond < column.size() && same_row(column[to], column[beyond]))
      return false;
    return accept(std::abs(lines[column[to]].baseline - lines[column[from]].baseline));
  };
  // A line indented from the one above it starts a paragraph (bullets aside: a list item's
  // next lines are indented from its bullet), so growth never crosses into it.
  const double indent_tol = std::max(INDENT_MIN_EM * seed_size, 2.0);
  auto starts_paragraph = [&](int upper, int lower) {
    const VisualLine& a = lines[column[upper]];
    const VisualLine& b = lines[column[lower]];
    // A centred line is inset on both sides; an indented one keeps the column's right edge.
    return b.bbox.left() > a.bbox.left() + indent_tol &&
           b.bbox.right() >= a.bbox.right() - indent_tol && line_bullet(a.text).isEmpty() &&
           line_bullet(b.text).isEmpty();
  };
  int first = at, last = at;
  while (first > 0 && !starts_paragraph(first - 1, first) && next_row(first, first - 1, first - 2))
    --first;
  while (last + 1 < column.size() && !starts_paragraph(last, last + 1) &&
         next_row(last, last + 1, last + 2))
    ++last;
  // Growth takes the first distance it meets as the block's pitch: from a heading above a
  // paragraph that is the heading's wider gap. A line at either end further from its
  // neighbour than the pitch the block settled on is another block (the seed alone when it
  // is that line), whichever line the growth started from.
  auto pitch = [&](int k) {
    return std::abs(lines[column[k + 1]].baseline - lines[column[k]].baseline);
  };
  auto narrowest = [&](int from, int to) { // smallest pitch(k) for k in [from, to]
    double m = std::numeric_limits<double>::max();
    for (int k = from; k <= to; ++k)
      m = std::min(m, pitch(k));
    return m;
  };
  // Any gap wider than that pitch splits the block, at its ends (a heading) or inside (the
  // space between two paragraphs): the part that holds the seed is the block.
  if (last - first >= 2) {
    const double limit = narrowest(first, last - 1) * END_PITCH_RATIO + 1;
    int from = at, to = at;
    while (from > first && pitch(from - 1) <= limit)
      --from;
    while (to < last && pitch(to) <= limit)
      ++to;
    first = from;
    last = to;
  }
  Built out;
  for (int k = first; k <= last; ++k)
    out.lines.append(column[k]);

  QRectF bbox;
  QSet<int> members;
  for (int li : out.lines) {
    bbox = unite(bbox, lines[li].bbox);
    for (int s : lines[li].spans)
      members.insert(s);
  }
  // Dominant style: the first span with the longest text.
  int dominant = -1;
  for (int li : out.lines)
    for (int s : lines[li].spans)
      if (dominant < 0 || spans[s].text.size() > spans[dominant].text.size())
        dominant = s;
  const Span& style = spans[dominant];
  const double size = style.size;

  QList<double> x0s, x1s, mids;
  for (int li : out.lines) {
    x0s.append(lines[li].bbox.left());
    x1s.append(lines[li].bbox.right());
    mids.append((lines[li].bbox.left() + lines[li].bbox.right()) / 2.0);
  }
  const int n = int(out.lines.size());
  QString align = QStringLiteral("left");
  // A justified paragraph's last line is usually short: from three lines on, the lines
  // before it decide.
  const QList<double> x1s_but_last = n >= 3 ? x1s.mid(0, n - 1) : x1s;
  // A paragraph's first line may be indented: the lines after it give the left edge.
  const QList<double> body_x0s = n >= 3 && x0s.first() > x0s.at(1) ? x0s.mid(1) : x0s;
  if (n > 1 && near(body_x0s, ALIGN_EDGE_TOL) && near(x1s_but_last, ALIGN_EDGE_TOL) &&
      (n < 3 || x1s.last() <= x1s.first() + ALIGN_EDGE_TOL))
    align = QStringLiteral("justify");
  else if (near(body_x0s, ALIGN_EDGE_TOL))
    align = QStringLiteral("left");
  else if (near(x1s, ALIGN_EDGE_TOL))
    align = QStringLiteral("right");
  else if (near(mids, ALIGN_CENTER_TOL))
    align = QStringLiteral("center");

  QVariantList gaps;
  QList<double> pitches;
  for (int k = 0; k + 1 < n; ++k) {
    const double d = lines[out.lines[k + 1]].baseline - lines[out.lines[k]].baseline;
    gaps.append(d);
    if (d > 1)
      pitches.append(d);
  }
  double line_h = size * 1.25;
  if (n > 1 && !pitches.isEmpty()) {
    std::sort(pitches.begin(), pitches.end());
    const qsizetype m = pitches.size();
    line_h = m % 2 ? pitches[m / 2] : (pitches[m / 2 - 1] + pitches[m / 2]) / 2.0;
  }

  QStringList bullets;
  int with_bullet = 0;
  for (int li : out.lines) {
    bullets.append(line_bullet(lines[li].text));
    if (!bullets.last().isEmpty())
      ++with_bullet;
  }
  const bool is_list = with_bullet > 0 && 2 * with_bullet >= n;
  QList<int> line_level(n, 0);
  QVariantMap list;
  if (is_list) {
    QList<double> edges;
    for (int k = 0; k < n; ++k)
      if (!bullets[k].isEmpty())
        edges.append(lines[out.lines[k]].bbox.left());
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    QList<double> level_x;
    double previous = 0;
    for (double e : edges) {
      if (level_x.isEmpty() || e - previous > LEVEL_CLUSTER_TOL)
        level_x.append(e);
      previous = e;
    }
    const int levels = int(level_x.size());
    QList<QString> level_bullet(levels);
    QList<std::optional<double>> level_text(levels);
    for (int k = 0; k < n; ++k) {
      const double left = lines[out.lines[k]].bbox.left();
      int best = 0;
      for (int l = 1; l < levels; ++l)
        if (std::abs(level_x[l] - left) < std::abs(level_x[best] - left))
          best = l;
      line_level[k] = best;
      if (bullets[k].isEmpty())
        continue;
      if (level_bullet[best].isEmpty())
        level_bullet[best] = bullets[k];
      const double candidate = left + safe_length(bullets[k], style.font, size) + 0.35 * size;
      if (!level_text[best] || candidate < *level_text[best])
        level_text[best] = candidate;
    }
    QVariantList level_records;
    for (int l = 0; l < levels; ++l)
      level_records.append(
          QVariantMap{{QStringLiteral("bullet_x"), level_x[l]},
                      {QStringLiteral("text_x"), level_text[l].value_or(level_x[l] + size)},
                      {QStringLiteral("bullet"),
                       level_bullet[l].isEmpty() ? QStringLiteral("\u2022") : level_bullet[l]}});
    const QVariantMap first_level = level_records.first().toMap();
    list = QVariantMap{
        {QStringLiteral("levels"), level_records},
        {QStringLiteral("bullet_x"), first_level.value(QStringLiteral("bullet_x"))},
        {QStringLiteral("text_x"), first_level.value(QStringLiteral("text_x"))},
        {QStringLiteral("default_bullet"), first_level.value(QStringLiteral("bullet"))}};
  }

  bool filled = true;
  if (!is_list && n > 1) {
    const double tolerance = std::max(bbox.width() * FILLED_FRAC, FILLED_MIN);
    for (int k = 0; k + 1 < n; ++k)
      if (lines[out.lines[k]].bbox.right() < bbox.right() - tolerance)
        filled = false;
  }

  QString edit_text, mode;
  if (is_list) {
    QStringList items;
    for (int k = 0; k < n; ++k) {
      const QString text = lines[out.lines[k]].text.trimmed();
      if (!bullets[k].isEmpty())
        items.append(QString(4 * line_level[k], QLatin1Char(' ')) + bullets[k] + QLatin1Char(' ') +
                     stripped_after(text, bullets[k]));
      else if (!items.isEmpty())
        items.last() += QLatin1Char(' ') + text;
      else
        items.append(text);
    }
    edit_text = items.join(QLatin1Char('\n'));
    mode = QStringLiteral("list");
  } else {
    QStringList texts;
    for (int li : out.lines)
      texts.append(lines[li].text.trimmed());
    edit_text = texts.join(QLatin1Char('\n'));
    mode = filled ? QStringLiteral("paragraph") : QStringLiteral("lines");
  }

  double right_limit = width - 20;
  for (int s = 0; s < int(spans.size()); ++s) {
    if (members.contains(s))
      continue;
    const QRectF& b = spans[s].bbox;
    if (vertical_overlap(b, bbox) > 1 && b.left() > bbox.right() - 1 && b.left() < right_limit)
      right_limit = b.left() - 6;
  }
  double column_edge = -std::numeric_limits<double>::max();
  for (const VisualLine& line : lines) {
    bool shares = false;
    for (int s : line.spans)
      shares = shares || members.contains(s);
    if (shares || std::abs(line.bbox.left() - bbox.left()) > COL_X_TOL)
      continue;
    if (line.bbox.bottom() < bbox.top() - 1 || line.bbox.top() > bbox.bottom() + 1)
      column_edge = std::max(column_edge, line.bbox.right());
  }
  if (column_edge > bbox.left() + 40)
    right_limit = std::min(right_limit, column_edge + 2);

  // Whatever stands beside or above it, a block may always keep its own width.
  right_limit = std::max(right_limit, bbox.right());

  double left_limit = 20.0;
  for (int s = 0; s < int(spans.size()); ++s) {
    if (members.contains(s))
      continue;
    const QRectF& b = spans[s].bbox;
    if (vertical_overlap(b, bbox) > 1 && b.right() < bbox.left() + 1 && b.right() + 6 > left_limit)
      left_limit = b.right() + 6;
  }

  QVariantList line_records, line_styles;
  for (int li : out.lines) {
    const VisualLine& line = lines[li];
    QVariantList span_records;
    int longest = -1;
    for (int s : line.spans) {
      span_records.append(page_span_record(spans[s]));
      if (longest < 0 || spans[s].text.size() > spans[longest].text.size())
        longest = s;
    }
    line_records.append(QVariantMap{{QStringLiteral("text"), line.text},
                                    {QStringLiteral("spans"), span_records},
                                    {QStringLiteral("baseline"), line.baseline},
                                    {QStringLiteral("bbox"), box_list(line.bbox)}});
    line_styles.append(style_record(spans[longest]));
  }

  QVariantMap& r = out.record;
  r.insert(QStringLiteral("bbox"), box_list(bbox));
  r.insert(QStringLiteral("lines"), line_records);
  r.insert(QStringLiteral("style"), style_record(style));
  r.insert(QStringLiteral("align"), align);
  r.insert(QStringLiteral("line_h"), line_h);
  r.insert(QStringLiteral("mode"), mode);
  r.insert(QStringLiteral("first_baseline"), lines[out.lines.first()].baseline);
  r.insert(QStringLiteral("list"), is_list ? QVariant(list) : QVariant());
  r.insert(QStringLiteral("edit_text"), edit_text);
  r.insert(QStringLiteral("right_limit"), right_limit);
  r.insert(QStringLiteral("left_limit"), left_limit);
  r.insert(QStringLiteral("line_styles"), line_styles);
  r.insert(QStringLiteral("gaps"), gaps);
  return out;
}

// The page's blocks in the order page_blocks lists them, each handed to `visit` until it
// returns false: each grows from the first line no block has taken yet, at its centre.
void walk_blocks(const QList<Span>& spans, const QList<VisualLine>& lines, double width,
                 const std::function<bool(const Built&)>& visit) {
  QList<bool> taken(lines.size(), false);
  for (int i = 0; i < int(lines.size()); ++i) {
    if (taken[i])
      continue;
    const QPointF centre = lines[i].bbox.center();
    std::optional<Built> built = build(spans, lines, width, centre.x(), centre.y(), i, &taken);
    taken[i] = true;
    if (!built)
      continue;
    for (int li : built->lines)
      taken[li] = true;
    if (!visit(*built))
      return;
  }
}

} // namespace

std::optional<QVariantMap> build_block(const QList<Span>& spans, double width, double height,
                                       double x, double y) {
  (void)height;
  const QList<VisualLine> lines = page_lines(spans);
  int seed = -1;
  for (int i = 0; seed < 0 && i < int(lines.size()); ++i)
    if (lines[i].bbox.adjusted(-1, -1, 1, 1).contains(QPointF(x, y)))
      seed = i;
  if (seed < 0)
    return std::nullopt;
  // The block the page's list holds for that line.
  std::optional<QVariantMap> found;
  walk_blocks(spans, lines, width, [&](const Built& built) {
    if (built.lines.contains(seed))
      found = built.record;
    return !found;
  });
  return found;
}

QVariantList page_blocks(const QList<Span>& spans, double width, double height) {
  (void)height;
  QVariantList out;
  walk_blocks(spans, page_lines(spans), width, [&](const Built& built) {
    out.append(built.record);
    return true;
  });
  return out;
}

} // namespace text_edit
