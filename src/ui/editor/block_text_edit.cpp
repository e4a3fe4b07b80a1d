// In-place editing of the page's own text, the block editor: the multi-line field for a whole
// list or for a run of rows of one style. Every row shows in its own font, every piece of a
// row in the piece's own font, size and colour, with the gaps between pieces and the line
// spacing of the page, and each row anchored on its own baseline.
#include "core/i18n/i18n.h"
#include "ui/editor/editor.h"
#include "ui/editor/inline_field.h"
#include "ui/editor/inline_text_edit.h"

#include <QFontMetricsF>
#include <QLineF>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Expects left, top, right, bottom. A shorter list gives a null rectangle, which united() ignores
// and which the span code below tests with isNull().
QRectF box_of(const QVariant& v) {
  const QVariantList b = v.toList();
  if (b.size() < 4)
    return {};
  return QRectF(QPointF(b[0].toDouble(), b[1].toDouble()),
                QPointF(b[2].toDouble(), b[3].toDouble()));
}

// Components run from 0 to 1 and are cut, not rounded: 0.5 gives 127. Fewer than three components
// give black.
QColor color_of(const QVariant& v) {
  const QVariantList c = v.toList();
  if (c.size() < 3)
    return QColor(0, 0, 0);
  return QColor(int(c[0].toDouble() * 255), int(c[1].toDouble() * 255), int(c[2].toDouble() * 255));
}

QString key(const QVariantMap& m, const char* name) {
  return m.value(QLatin1String(name)).toString();
}

} // namespace

// Opens the field over the whole block or, with `run`, over its rows first to last, both included
// and counted from 0. The block's boxes and baselines are in page units; to_view() and zoom() turn
// them into view pixels. The order matters: the geometry is estimated from font metrics, the text
// is filled in and formatted, and only then are the baselines snapped, since formatting changes
// where the rows lie.
void InlineTextEdit::open_block_editor(const QVariantMap& block, const QPointF& click,
                                       std::optional<std::pair<int, int>> run) {
  const QStringList rows = key(block, "edit_text").split(QLatin1Char('\n'));
  const QVariantList all_lines = block.value(QStringLiteral("lines")).toList();
  const QVariantList all_styles = block.value(QStringLiteral("line_styles")).toList();
  const bool is_list = key(block, "mode") == QLatin1String("list");
  QVariantList lines = all_lines;
  QVariantList styles = all_styles;
  QString text = key(block, "edit_text");
  double first_baseline = block.value(QStringLiteral("first_baseline")).toDouble();
  QRectF box = box_of(block.value(QStringLiteral("bbox")));
  QVariantMap dominant = block.value(QStringLiteral("style")).toMap();
  if (run) {
    // Lines, styles and text are cut alike, so index i keeps meaning the same row in all three: a
    // run of 2 to 4 takes three entries from index 2.
    const auto [first, last] = *run;
    lines = all_lines.mid(first, last - first + 1);
    styles = all_styles.mid(first, last - first + 1);
    text = rows.mid(first, last - first + 1).join(QLatin1Char('\n'));
    first_baseline = lines.value(0).toMap().value(QStringLiteral("baseline")).toDouble();
    box = QRectF();
    for (const QVariant& l : std::as_const(lines))
      box = box.united(box_of(l.toMap().value(QStringLiteral("bbox"))));
    if (!styles.isEmpty())
      dominant = styles.first().toMap();
  }
  const QStringList shown_rows = text.split(QLatin1Char('\n'));
  // With this variable set, each stage prints the view height of the first baseline and the scroll
  // position, which shows whether showing or focusing the field scrolled the page.
  const bool debug = qEnvironmentVariableIsSet("MORVENA_DEBUG_ANCHOR");
  const auto anchor_line = [&](const char* moment) {
    if (debug)
      std::printf("ANCHOR %s %.2f %d\n", moment, to_view(QPointF(box.left(), first_baseline)).y(),
                  editor_->verticalScrollBar()->value());
  };
  anchor_line("inizio");

  opening_ = true;
  InlineField* field = make_field();
  field_ = field;
  const EditorFont ef = font_of(key(dominant, "font"), dominant.value("size").toDouble(),
                                key(dominant, "rawfont"), text);
  const QFont font = make_font(ef);
  field->setStyleSheet(style_sheet(color_of(dominant.value(QStringLiteral("color")))));
  field->setFont(font);
  field->document()->setDefaultFont(font);

  const double z = zoom();
  const QPointF base = to_view(QPointF(box.left(), first_baseline));
  const double right_limit = block.contains(QStringLiteral("right_limit"))
                                 ? block.value(QStringLiteral("right_limit")).toDouble()
                                 : box.right() + 10;
  // Never narrower than the block itself or 60 pixels. With left edge 72, right limit 300 and zoom
  // 1.5 the width is 342 + 4 = 346.
  int width =
      std::max(int(std::floor((std::max(right_limit, box.right()) - box.left()) * z)) + 4, 60);
  // Pixels from the anchor to the right edge of the viewport, at least 60.
  const int visible = std::max(60, int(editor_->viewport()->width() - base.x() + 2));
  const int lh =
      std::max(int(std::lround(block.value(QStringLiteral("line_h")).toDouble() * z)), 4);

  // Per-row fonts, when every row of the text has its style.
  QList<QFont> row_fonts;
  // Lists, and blocks whose styles do not match the rows in number, leave row_fonts empty; the
  // whole field then gets the dominant font further down.
  if (!styles.isEmpty() && !is_list && styles.size() == shown_rows.size())
    for (const QVariant& s : std::as_const(styles)) {
      const QVariantMap m = s.toMap();
      row_fonts << make_font(
          font_of(key(m, "font"), m.value("size").toDouble(), key(m, "rawfont"), QString()));
    }
  if (!row_fonts.isEmpty()) {
    double widest = 0;
    for (int i = 0; i < lines.size(); ++i) {
      const QFont& f = row_fonts.value(i, row_fonts.last());
      widest = std::max(widest, QFontMetricsF(f).horizontalAdvance(key(lines[i].toMap(), "text")));
    }
    // The widest row must fit without wrapping. If it measures 700.6 it needs 708: a field of 900
    // is cut to a visible 750, but with only 650 visible it stays at 900 and runs past the edge.
    width = std::max(width, int(std::floor(widest)) + 8);
    if (visible >= int(std::floor(widest)) + 8)
      width = std::min(width, visible);
  } else {
    width = std::min(width, visible);
  }
  const QFontMetricsF first_metrics(row_fonts.isEmpty() ? font : row_fonts.first());
  const int top = int(std::lround(base.y() - first_metrics.ascent()));
  const int height = lh * std::max(int(lines.size()), 1) + 2;
  const bool right_aligned = key(block, "align") == QLatin1String("right");
  if (right_aligned) {
    const double right_x = to_view(QPointF(box.right(), first_baseline)).x();
    // A missing limit reads as 0, so 0 counts as none and 80 page units left of the box are used.
    double left_limit = block.value(QStringLiteral("left_limit")).toDouble();
    if (left_limit == 0)
      left_limit = box.left() - 80;
    width = std::min(int(std::floor((box.right() - left_limit) * z)) + 6,
                     std::max(60, int(right_x) + 4));
    // The right edge is held and the width extends to the left: with right_x at 500 and a width of
    // 200 the field spans 304 to 504.
    field->setGeometry(int(right_x) - width + 4, top, width, height);
  } else {
    field->setGeometry(int(base.x() - 1), top, width, height);
  }
  field->setPlainText(text);
  field->document()->setTextWidth(field->width());

  // Row heights: the page's distance from each baseline to the next.
  row_heights_.clear();
  if (!is_list && lines.size() == shown_rows.size()) {
    for (int i = 0; i < lines.size(); ++i) {
      double h = lh;
      if (i + 1 < lines.size())
        h = (lines[i + 1].toMap().value(QStringLiteral("baseline")).toDouble() -
             lines[i].toMap().value(QStringLiteral("baseline")).toDouble()) *
            z;
      // Rows in different fonts need the difference of their ascents too: a baseline distance of
      // 30 pixels from a row with ascent 20 to one with ascent 12 gives 38. The last row has no
      // next baseline and keeps the line height.
      if (!row_fonts.isEmpty())
        h += QFontMetricsF(row_fonts.value(i, row_fonts.last())).ascent() -
             QFontMetricsF(row_fonts.value(i + 1, row_fonts.last())).ascent();
      // The floor keeps the height positive when two rows share a baseline or the next one lies
      // higher.
      row_heights_ << std::max(h, 4.0);
    }
  }

  int i = 0;
  // setPlainText() made one text block for each line of the text, so block i is row i.
  for (QTextBlock tb = field->document()->begin(); tb.isValid(); tb = tb.next(), ++i) {
    QTextCursor cursor(tb);
    QTextBlockFormat bf = tb.blockFormat();
    const double h = row_heights_.isEmpty() ? lh : row_heights_.value(i, row_heights_.last());
    bf.setLineHeight(h, QTextBlockFormat::FixedHeight);
    if (right_aligned)
      bf.setAlignment(Qt::AlignRight);
    cursor.setBlockFormat(bf);
    if (row_fonts.isEmpty() || i >= styles.size())
      continue;
    // Piece by piece: each span of the row in its own font, size and colour.
    const QString para = tb.text();
    const QVariantList spans = lines.value(i).toMap().value(QStringLiteral("spans")).toList();
    // `from`, `at` and `prev_end` are offsets inside the row. `from` moves past each piece found,
    // so a repeated word meets its own occurrence: in "la la" the second search starts at 2 and
    // finds 3.
    int from = 0;
    int formatted = 0;
    int prev_end = -1;
    QRectF prev_box;
    bool abandoned = false;
    for (const QVariant& sv : spans) {
      const QVariantMap span = sv.toMap();
      QString piece = key(span, "text");
      // Spans are matched by their visible text with ordinary spaces. A blank span is skipped, and
      // its space then counts as part of the gap before the next piece.
      piece.replace(QChar(0xA0), QLatin1Char(' '));
      piece = piece.trimmed();
      if (piece.isEmpty())
        continue;
      const int at = int(para.indexOf(piece, from));
      // The spans and the row's text disagree here, so the remaining pieces cannot be placed; the
      // row falls back to its single row font below.
      if (at < 0) {
        abandoned = true;
        break;
      }
      QFont pf = make_font(font_of(key(span, "font"), span.value("size").toDouble(),
                                   key(span, "rawfont"), QString()));
      const QRectF sbox = box_of(span.value(QStringLiteral("bbox")));
      // Stretches the characters between two pieces to the page's gap by letter spacing, where 100
      // percent is natural. A gap of 12 pixels over a natural advance of 4 gives 300 percent.
      // Ratios up to 0.2 or from 6 are left natural.
      if (prev_end >= 0 && at > prev_end && !prev_box.isNull() && !sbox.isNull()) {
        const double gap = (sbox.left() - prev_box.right()) * z;
        const QString between = para.mid(prev_end, at - prev_end);
        const double adv = QFontMetricsF(pf).horizontalAdvance(between);
        if (adv > 0 && gap / adv > 0.2 && gap / adv < 6.0) {
          QTextCursor gc(field->document());
          gc.setPosition(tb.position() + prev_end);
          gc.setPosition(tb.position() + at, QTextCursor::KeepAnchor);
          QTextCharFormat gf;
          gf.setFontLetterSpacingType(QFont::PercentageSpacing);
          gf.setFontLetterSpacing(100.0 * gap / adv);
          gc.mergeCharFormat(gf);
        }
      }
      if (!sbox.isNull()) {
        const bool emb = embedded_family(key(span, "rawfont"), QString()).has_value();
        // Works against the span's width on the page in view pixels, and has to come before `cf`
        // takes over the font.
        fit_advance(pf, piece, sbox.width() * z, emb);
      }
      QTextCursor pc(field->document());
      // Cursor positions count from the start of the document, so the block's own position is
      // added to the row offset.
      pc.setPosition(tb.position() + at);
      pc.setPosition(tb.position() + at + int(piece.size()), QTextCursor::KeepAnchor);
      QTextCharFormat cf;
      cf.setFont(pf);
      cf.setForeground(color_of(span.value(QStringLiteral("color"))));
      pc.mergeCharFormat(cf);
      ++formatted;
      from = at + int(piece.size());
      prev_end = from;
      prev_box = sbox;
    }
    // Also covers a row without usable spans. The row's font replaces the fonts already given to
    // earlier pieces.
    if (abandoned || formatted == 0) {
      QTextCursor rc(tb);
      rc.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
      QTextCharFormat cf;
      cf.setFont(row_fonts.value(i));
      rc.mergeCharFormat(cf);
    }
  }
  if (row_fonts.isEmpty()) {
    QTextCursor all(field->document());
    all.select(QTextCursor::Document);
    QTextCharFormat cf;
    cf.setFont(font);
    all.mergeCharFormat(cf);
  }

  // Anchoring: the pen position of the first row, then every row on its own baseline.
  double want_x = base.x();
  if (right_aligned) {
    want_x = to_view(QPointF(box.right(), first_baseline)).x();
  } else if (!lines.isEmpty()) {
    const QVariantMap line0 = lines.first().toMap();
    const QVariantList spans = line0.value(QStringLiteral("spans")).toList();
    // The box's left edge is only the fallback; the first span's origin wins when present, because
    // a glyph's ink need not begin at its pen position.
    double x = box_of(line0.value(QStringLiteral("bbox"))).left();
    if (!spans.isEmpty()) {
      const QVariantList origin = spans.first().toMap().value(QStringLiteral("origin")).toList();
      if (!origin.isEmpty())
        x = origin.first().toDouble();
    }
    want_x = to_view(QPointF(x, first_baseline)).x();
  }
  QList<double> wanted;
  for (const QVariant& l : std::as_const(lines))
    wanted << to_view(QPointF(0, l.toMap().value(QStringLiteral("baseline")).toDouble())).y();
  line_px_ = lh;
  grow_cap_ = 0.9;
  snap_to_baseline(want_x, base.y(), right_aligned);
  snap_rows(wanted);
  // The click is turned into the field's own coordinates, so this must follow the snapping: the
  // caret depends on where field and rows now lie.
  field->setTextCursor(
      field->cursorForPosition((to_view(click) - QPointF(field->geometry().topLeft())).toPoint()));
  const QRectF vbox(to_view(box.topLeft()), to_view(box.bottomRight()));
  place_mask(vbox.toAlignedRect().adjusted(-2, -2, 4, 2));
  // Connected only after the text is filled and formatted, so none of those changes calls grow();
  // the direct call below does it once.
  connect(field->document(), &QTextDocument::contentsChanged, this, [this] { grow(); });
  grow();
  // Starts below whichever reaches lower, the block's box or the field as it stands after grow().
  setup_live_slide(std::max(int(vbox.bottom()) + 3, field->geometry().bottom() + 1));
  anchor_line("pre-show");
  field->show();
  field->raise();
  anchor_line("post-show");
  field->setFocus(Qt::OtherFocusReason);
  anchor_line("post-focus");
  // Repeated with the same targets, since showing a widget polishes it and its style sheet can
  // then change the metrics the first pass relied on.
  snap_to_baseline(want_x, base.y(), right_aligned);
  snap_rows(wanted);
  // The anchor point the reopening check compares with is the block's first baseline.
  field->setProperty("baseline_x", base.x());
  field->setProperty("baseline_y", base.y());
  freeze();
  // Taken from the field and not from `text`: toPlainText() turns non-breaking spaces into plain
  // ones, so an untouched field gives exactly this string again.
  initial_text_ = field->toPlainText();
  // A paragraph's rows are the page's: their ends are soft, a typed Return breaks inside one.
  // (Only where the rewrite reflows: a left-aligned or justified paragraph.)
  soft_rows_ = key(block, "mode") == QLatin1String("paragraph") &&
               (key(block, "align") == QLatin1String("left") ||
                key(block, "align") == QLatin1String("justify"));
  field->soft_rows = soft_rows_;
  // The row numbers are those of the whole block, with -1 for both when the block was opened
  // entire.
  finish_opening(run ? QStringLiteral("blockrun") : QStringLiteral("block"), block,
                 run ? run->first : -1, run ? run->second : -1, click,
                 QPointF(box.left(), first_baseline));
  // The hint appears only if the field is still open and this is not a reopening; the part about
  // items and sub-levels is added for lists alone.
  if (is_open() && kind_ != QLatin1String("span") && !reopening_)
    emit editor_->statusMessage(fill(
        ::tr("Modifica il paragrafo ({}Ctrl+B/I stile, Ctrl+Invio o clic fuori conferma, Esc "
             "annulla)"),
        {is_list ? ::tr("una voce per riga, Tab o 4 spazi = sotto-livello, il puntino torna da "
                        "solo — ")
                 : QString()}));
}
