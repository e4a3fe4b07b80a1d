// In-place editing of the page's own text: the field's keys, choosing what a click edits, the
// single-line editor of one text object, commit and cancel, and the undo step of a commit.
#include "ui/editor/inline_text_edit.h"

#include "core/content/page_edit.h"
#include "core/document/document.h"
#include "core/fonts/font_catalogue.h"
#include "core/i18n/i18n.h"
#include "core/platform/log.h"
#include "core/text/text_edit.h"
#include "ui/editor/editor.h"
#include "ui/editor/inline_field.h"
#include "ui/editor/page_bytes_command.h"

#include <QAbstractTextDocumentLayout>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QGraphicsScene>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QUndoCommand>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <exception>

// --- the field -----------------------------------------------------------------------------

InlineField::InlineField(QWidget* parent) : QTextEdit(parent) {
  // Frame, document margin and scroll bars would each shift the text inside the widget. Without
  // them the first line starts at the field's own corner, which lets open_span_editor place the
  // widget from a baseline and the font's ascent alone.
  setFrameShape(QFrame::NoFrame);
  setAcceptRichText(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QTextEdit::WidgetWidth);
  // A word longer than the field is broken inside the word, since there is no horizontal scroll
  // bar to reach its end.
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  document()->setDocumentMargin(0);
  viewport()->setAutoFillBackground(false);
  setAttribute(Qt::WA_TranslucentBackground);
}

// The result depends on the field's width and font as well as on its text: "alpha beta" wrapped
// after the first word gives "alpha\nbeta" here, while toPlainText() gives one line. Blanks typed
// at the end of a line leave the result unchanged, so has_changes() does not see them in a span.
QString InlineField::visual_text() const {
  QStringList lines;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    const QTextLayout* layout = block.layout();
    // A paragraph that has not been laid out has no lines to walk. Without this branch its text
    // would drop out of the result.
    if (!layout || layout->lineCount() == 0) {
      QString text = block.text();
      while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
      lines << text;
      continue;
    }
    for (int i = 0; i < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      // textStart() counts from the start of the paragraph, not of the document, so the piece is
      // cut from this block's text.
      QString text = block.text().mid(line.textStart(), line.textLength());
      while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
      lines << text;
    }
  }
  QString out = lines.join(QLatin1Char('\n'));
  // Only empty lines at the end go: "a", "", "b", "" becomes "a\n\nb".
  while (out.endsWith(QLatin1Char('\n')))
    out.chop(1);
  return out;
}

// Must run before the field is hidden or deleted: losing the focus on the way out would otherwise
// reach on_commit through focusOutEvent. The document is blocked separately because
// contentsChanged is its signal, not the widget's.
void InlineField::disarm() {
  on_commit = nullptr;
  on_cancel = nullptr;
  on_style = nullptr;
  before_change = nullptr;
  blockSignals(true);
  document()->blockSignals(true);
}

bool InlineField::event(QEvent* event) {
  // The field's own keys win over the window's shortcuts (Escape picks the select tool,
  // Ctrl+I and Ctrl+B may name commands).
  if (event->type() == QEvent::ShortcutOverride) {
    auto* e = static_cast<QKeyEvent*>(event);
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const int key = e->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter ||
        (ctrl && (key == Qt::Key_B || key == Qt::Key_I))) {
      // Accepting a ShortcutOverride makes Qt send the key on as an ordinary key press to this
      // widget instead of triggering the shortcut, so it arrives in keyPressEvent.
      e->accept();
      return true;
    }
  }
  return QTextEdit::event(event);
}

void InlineField::keyPressEvent(QKeyEvent* event) {
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  const int key = event->key();
  // Keys known to leave the text alone. Whatever is not listed counts as a possible change, so a
  // key missing here costs no more than an early before_change. Ctrl+Return is left out separately
  // below because it closes the field.
  const bool moves = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up ||
                     key == Qt::Key_Down || key == Qt::Key_Home || key == Qt::Key_End ||
                     key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Shift ||
                     key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Escape ||
                     (ctrl && (key == Qt::Key_C || key == Qt::Key_A));
  if (!moves && !(ctrl && (key == Qt::Key_Return || key == Qt::Key_Enter)) && before_change)
    before_change();
  switch (event->key()) {
  case Qt::Key_Escape:
    if (on_cancel)
      on_cancel();
    // The callback may have closed the field and scheduled its deletion, so the key stops here and
    // is not handed to QTextEdit.
    return;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    if (ctrl) {
      if (on_commit)
        on_commit();
    } else if (soft_rows) {
      textCursor().insertText(QString(QChar::LineSeparator));
    } else {
      // A new block reads as LF in toPlainText(), which is how run_commit later finds the rows of
      // an edited run.
      textCursor().insertBlock();
    }
    return;
  case Qt::Key_B:
  case Qt::Key_I:
    if (ctrl) {
      if (on_style)
        on_style(event->key() == Qt::Key_B ? QStringLiteral("bold") : QStringLiteral("italic"));
      return;
    }
    break;
  default:
    break;
  }
  QTextEdit::keyPressEvent(event);
}

// Text composed by an input method or with dead keys comes through here and not as plain key
// presses, so before_change has to be called here too.
void InlineField::inputMethodEvent(QInputMethodEvent* event) {
  if (before_change)
    before_change();
  QTextEdit::inputMethodEvent(event);
}

// Paste and drop both end here, including a paste chosen from the context menu, which involves no
// key press at all.
void InlineField::insertFromMimeData(const QMimeData* source) {
  if (before_change)
    before_change();
  QTextEdit::insertFromMimeData(source);
}

void InlineField::focusOutEvent(QFocusEvent* event) {
  // The base class handles the event first, because on_commit closes the field.
  QTextEdit::focusOutEvent(event);
  // The field's own context menu takes the focus for a moment, and another window (or the
  // window's own closing, when the document may already be gone) takes it from the whole
  // window: neither is a click away. The focus comes back to the field with the window.
  if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason &&
      on_commit)
    on_commit();
}

// --- the undo step -------------------------------------------------------------------------

namespace {

// A missing key gives an empty list, so callers test the size and not whether the key is there.
QVariantList list_of(const QVariantMap& map, const char* key) {
  return map.value(QLatin1String(key)).toList();
}

// The list holds two corners, not a corner and a size: [10, 20, 110, 32] is a box 100 wide and 12
// high. Fewer than four numbers give a null rectangle.
QRectF rect_of(const QVariant& v) {
  const QVariantList b = v.toList();
  if (b.size() < 4)
    return {};
  return QRectF(QPointF(b[0].toDouble(), b[1].toDouble()),
                QPointF(b[2].toDouble(), b[3].toDouble()));
}

// The rows of a paragraph as one text: each row continues the one before it (a space between
// them, or nothing after a hyphen that broke a word); a typed Return stays U+2028, which the
// rewrite takes as the end of a row.
QString soft_joined(const QTextDocument* document) {
  static const QRegularExpression trailing(QStringLiteral("[ \\t]+$"));
  static const QRegularExpression leading(QStringLiteral("^[ \\t]+"));
  // Built from each block's text() and not from toPlainText(), which would turn U+2028 into LF and
  // lose the difference between a typed break and the end of a row.
  QString out;
  bool first = true;
  for (QTextBlock tb = document->begin(); tb.isValid(); tb = tb.next(), first = false) {
    QString row = tb.text(); // a typed Return is U+2028 within the row, and stays one
    if (first) {
      out = row;
      continue;
    }
    // Blanks on both sides of the seam go first, so the join adds exactly one space: "one  " and "
    // two" give "one two". The patterns match spaces and tabs only, so a U+2028 at the seam
    // survives.
    out.remove(trailing);
    row.remove(leading);
    // A hyphen counts as a word break only between a letter and a lower-case letter: "exam-" and
    // "ple" give "example". With "10-" and "12", or "Anglo-" and "Saxon", the hyphen stays and the
    // rows are joined with a space.
    const bool hyphenated = out.size() >= 2 && out.endsWith(QLatin1Char('-')) &&
                            out.at(out.size() - 2).isLetter() && !row.isEmpty() &&
                            row.at(0).isLower();
    if (hyphenated)
      out.chop(1);
    else if (!out.isEmpty() && !out.endsWith(QChar::LineSeparator) && !row.isEmpty() &&
             !row.startsWith(QChar::LineSeparator))
      out += QLatin1Char(' ');
    out += row;
  }
  return out;
}

// Rows of a paragraph: one size of type (bold and italic words make rows of other fonts).
bool same_size(const QVariantMap& a, const QVariantMap& b) {
  // The tolerance absorbs rounding in the sizes read from the page: 12.0 and 12.05 match, 12.0 and
  // 12.2 do not.
  return std::abs(a.value(QStringLiteral("size")).toDouble() -
                  b.value(QStringLiteral("size")).toDouble()) < 0.1;
}

bool same_style(const QVariantMap& a, const QVariantMap& b) {
  // Stricter than same_size: font, colour and embedded font must agree as well. A missing
  // "rawfont" equals an empty one, since both are compared as strings.
  return a.value(QStringLiteral("font")) == b.value(QStringLiteral("font")) &&
         std::abs(a.value(QStringLiteral("size")).toDouble() -
                  b.value(QStringLiteral("size")).toDouble()) < 0.1 &&
         a.value(QStringLiteral("color")).toList() == b.value(QStringLiteral("color")).toList() &&
         a.value(QStringLiteral("rawfont")).toString() ==
             b.value(QStringLiteral("rawfont")).toString();
}

} // namespace

// --- construction --------------------------------------------------------------------------

InlineTextEdit::InlineTextEdit(EditorWidget* editor, PdfDocument* document)
    : QObject(editor), editor_(editor), document_(document) {
  EditorHooks& h = editor_->hooks();
  // The editor outlives this object by a little while it destroys its children: the hooks
  // reach this only while it is alive.
  const QPointer<InlineTextEdit> self(this);
  h.edit_text_at = [self](const QPointF& p) {
    if (self)
      self->edit_text_at(p);
  };
  h.inline_edit_pending = [self] { return self && self->has_changes(); };
  // The hook set earlier is copied and called after this object's own work, so installing this one
  // does not cut it off. It runs even when this object is already gone.
  auto prev_commit = h.commit_inline_edit;
  h.commit_inline_edit = [self, prev_commit] {
    if (self)
      self->commit();
    if (prev_commit)
      prev_commit();
  };
  // An open edit is written when the page is left, not dropped; the previous hook then runs as
  // before.
  auto prev_leaving = h.leaving_page;
  h.leaving_page = [self, prev_leaving] {
    if (self)
      self->commit();
    if (prev_leaving)
      prev_leaving();
  };
  // A page picture that arrives while the field shows the frozen screen.
  connect(editor_->scene(), &QGraphicsScene::changed, this, [this] { on_scene_changed(); });
  // A change of the page's content made elsewhere (an undo, an image edit) leaves the open
  // edit without its target; the commit's own change comes after the field is closed.
  auto prev_content = h.page_content_changed;
  h.page_content_changed = [self, prev_content](const QString& page_id) {
    if (self && !self->committing_)
      self->cancel();
    if (prev_content)
      prev_content(page_id);
  };
}

// An edit still open is discarded, not committed. The field is disarmed first so that its
// destruction cannot call back into this half-destroyed object, and deleted at once because no
// event handler of its own is expected to be running.
InlineTextEdit::~InlineTextEdit() {
  if (field_) {
    field_->disarm();
    delete field_;
  }
  // Application fonts are registered for the whole process and would outlive this object. They are
  // removed after the field that may be drawing with them.
  for (int id : std::as_const(registered_fonts_))
    QFontDatabase::removeApplicationFont(id);
}

QTextEdit* InlineTextEdit::field() const { return field_.data(); }

bool InlineTextEdit::has_changes() const {
  // While a field is being opened, initial_text_ still belongs to an earlier edit, so a comparison
  // would mean nothing.
  if (!field_ || opening_)
    return false;
  if (style_bold_ != style_bold0_ || style_italic_ != style_italic0_)
    return true;
  // The text must be read in the same way as in commit(): laid-out lines for a span, where a wrap
  // counts as a line break, and plain text for a block.
  return (kind_ == QLatin1String("span") ? field_->visual_text() : field_->toPlainText()) !=
         initial_text_;
}

// --- choosing what to edit -----------------------------------------------------------------

void InlineTextEdit::edit_text_at(const QPointF& scene_point) {
  // An edit still open is finished first, since writing it can move or change the very text that
  // the lookups below search for.
  commit();
  const int index = editor_->current_index();
  if (index < 0 || !document_)
    return;
  try {
    const std::optional<QVariantMap> block =
        text_edit::find_block_at(*document_, index, scene_point.x(), scene_point.y());
    const QVariantList lines = block ? list_of(*block, "lines") : QVariantList();
    // A block of one line falls through to the span editor further down, as does a click that hits
    // no block.
    if (block && lines.size() > 1) {
      const QVariantList styles = list_of(*block, "line_styles");
      // A list, or a block without style data for its rows, is opened whole: there is nothing to
      // choose a run of rows by.
      if (block->value(QStringLiteral("mode")) == QLatin1String("list") || styles.isEmpty()) {
        open_block_editor(*block, scene_point, std::nullopt);
        return;
      }
      // The clicked row: the nearest line box (widened by a point up and down).
      int row = 0;
      // Only the vertical distance counts. With rows at 100 to 112 and 118 to 130, a click at y
      // 116 is 4 from the first and 2 from the second, so the second is taken. On a tie the
      // earlier row stays, because the comparison is strict.
      double best = 1e300;
      for (int i = 0; i < lines.size(); ++i) {
        const QRectF box = rect_of(lines[i].toMap().value(QStringLiteral("bbox")));
        const double y = scene_point.y();
        const double d = (y >= box.top() - 1 && y <= box.bottom() + 1)
                             ? 0.0
                             : std::min(std::abs(y - box.top()), std::abs(y - box.bottom()));
        if (d < best) {
          best = d;
          row = i;
        }
      }
      // There may be fewer styles than lines. With 5 lines and 4 styles, a click on row 4 is
      // treated as row 3, which keeps the lookups below in range.
      row = std::min(row, int(styles.size()) - 1);
      int first = row, last = row;
      // A paragraph's rows go together whatever their words' faces: it is reflowed whole.
      const QString align = block->value(QStringLiteral("align")).toString();
      // Paragraphs with another alignment, such as centred ones, do not qualify: their rows are
      // grouped by full style, like those of other blocks.
      const bool paragraph = block->value(QStringLiteral("mode")) == QLatin1String("paragraph") &&
                             (align == QLatin1String("left") || align == QLatin1String("justify"));
      const auto together = [&](int a, int b) {
        return paragraph ? same_size(styles[a].toMap(), styles[b].toMap())
                         : same_style(styles[a].toMap(), styles[b].toMap());
      };
      // The run grows up and then down from the clicked row, and each candidate is compared with
      // that row, not with its neighbour, so small differences cannot add up along the way. With
      // sizes 12, 12, 10, 10, 10 and a click on row 3 the run is 2 to 4.
      while (first > 0 && together(first - 1, row))
        --first;
      while (last + 1 < styles.size() && last + 1 < lines.size() && together(last + 1, row))
        ++last;
      open_block_editor(*block, scene_point, std::make_pair(first, last));
      return;
    }
    const std::optional<QVariantMap> span =
        text_edit::find_span_at(*document_, index, scene_point.x(), scene_point.y());
    if (!span) {
      emit editor_->statusMessage(::tr("Nessun testo in questo punto"));
      return;
    }
    open_span_editor(*span, scene_point);
  } catch (const std::exception& e) {
    warn(QStringLiteral("testo non individuabile: %1").arg(QString::fromUtf8(e.what())));
    emit editor_->statusMessage(
        fill(::tr("⚠ Modifica non riuscita: {}"), {QString::fromUtf8(e.what())}));
  }
}

// --- the single-line editor ----------------------------------------------------------------

void InlineTextEdit::open_span_editor(const QVariantMap& span, const QPointF& click) {
  soft_rows_ = false;
  const QString text = span.value(QStringLiteral("text")).toString();
  const QString raw = span.value(QStringLiteral("rawfont")).toString();
  const double size = span.value(QStringLiteral("size")).toDouble();
  // Until finish_opening() clears this, commit() and has_changes() do nothing, so events raised
  // while the field is being built cannot act on a half-made edit.
  opening_ = true;
  InlineField* field = make_field();
  field_ = field;
  const EditorFont ef = font_of(span.value(QStringLiteral("font")).toString(), size, raw, text);
  QFont font = make_font(ef);
  const QVariantList c = list_of(span, "color");
  // Components run from 0 to 1 and are scaled to 0 to 255, so 0.5 becomes 127. With fewer than
  // three of them the text is black.
  const QColor color(c.size() > 2 ? int(c[0].toDouble() * 255) : 0,
                     c.size() > 2 ? int(c[1].toDouble() * 255) : 0,
                     c.size() > 2 ? int(c[2].toDouble() * 255) : 0);
  field->setStyleSheet(style_sheet(color));

  const QRectF box_scene = rect_of(span.value(QStringLiteral("bbox")));
  const QRectF box = QRectF(to_view(box_scene.topLeft()), to_view(box_scene.bottomRight()));
  if (fit_advance(font, text, box.width(), ef.embedded))
    field->setFont(font);
  field->setFont(font);
  field->document()->setDefaultFont(font);

  const QVariantList b = list_of(span, "baseline");
  const QPointF baseline_scene(b.value(0).toDouble(), b.value(1).toDouble());
  const QPointF base = to_view(baseline_scene);
  const QFontMetricsF fm(font);
  const double right = span_right_limit(editor_->current_index(), span);
  // The width is the room up to the right limit, in pixels, but at least what the present text
  // needs and never under 40. If the text fits in the visible part, the field is cut to that part
  // so that it wraps in sight. With a limit of 300, a need of 120 and 250 visible the width is
  // 250; with a need of 280 it stays 300 and runs past the edge.
  int width = int(std::floor((right - baseline_scene.x()) * zoom()));
  const int need = int(std::lround(fm.horizontalAdvance(text) + fm.averageCharWidth())) + 6;
  width = std::max({width, need, 40});
  const int visible = std::max(40, int(editor_->viewport()->width() - base.x() + 2));
  if (visible >= need)
    width = std::min(width, visible);
  // The top is the baseline less the ascent, so the first line sits on the page's own: baseline
  // 200 and ascent 14.6 put the top at 185. The height is that of one line; grow() is called once
  // the text is in.
  field->setGeometry(int(base.x() - 1), int(std::lround(base.y() - fm.ascent())), width,
                     int(std::lround(fm.lineSpacing())) + 2);
  field->setPlainText(text);
  // The font is also set on the characters themselves, as a merge, so that other properties of
  // their format are kept.
  QTextCursor all(field->document());
  all.select(QTextCursor::Document);
  QTextCharFormat format;
  format.setFont(font);
  all.mergeCharFormat(format);

  line_px_ = fm.lineSpacing();
  row_heights_.clear();
  grow_cap_ = 0.8;
  snap_to_baseline(base.x(), base.y(), false);
  // Taking the field's corner from the click gives a point inside the field: a click at (250, 190)
  // on a field at (240, 185) is (10, 5). The text cursor then lands at the clicked letter.
  field->setTextCursor(
      field->cursorForPosition((to_view(click) - QPointF(field->geometry().topLeft())).toPoint()));
  // toAlignedRect() rounds outwards, so a fractional edge of the text's box is not cut off before
  // the extra pixels are added.
  place_mask(box.toAlignedRect().adjusted(-2, -2, 4, 2));
  // Connected after the text and its format are set, so that filling the field does not trigger
  // grow() for each step; the call below does it once.
  connect(field->document(), &QTextDocument::contentsChanged, this, [this] { grow(); });
  grow();
  // Starts below whichever reaches lower, the original text or the field. QRect::bottom() is the
  // last row inside the rectangle, hence the + 1 for the first row under it.
  setup_live_slide(std::max(int(box.bottom()) + 3, field->geometry().bottom() + 1));
  field->show();
  field->raise();
  field->setFocus(Qt::OtherFocusReason);
  // Uses the view point worked out before the field was shown. If showing it scrolled the view,
  // that point is out of date, which finish_opening() detects.
  snap_to_baseline(base.x(), base.y(), false);
  freeze();
  // Taken after the final width, font and showing, because visual_text() depends on the wrapping.
  // Read earlier, an untouched field could later seem changed.
  initial_text_ = field->visual_text();
  finish_opening(QStringLiteral("span"), span, -1, -1, click, baseline_scene);
  // finish_opening() may have cancelled this field and opened another through a nested call. The
  // nested call keeps silent because reopening_ is set, so the hint appears once.
  if (is_open() && kind_ == QLatin1String("span") && !reopening_)
    emit editor_->statusMessage(
        ::tr("Modifica il testo — a fine colonna va a capo da solo; Invio = nuova riga, "
             "Ctrl+B/I stile, Ctrl+Invio o clic fuori conferma, Esc annulla"));
}

void InlineTextEdit::finish_opening(const QString& kind, const QVariantMap& target, int first,
                                    int last, const QPointF& click, const QPointF& baseline_scene) {
  opening_ = false;
  kind_ = kind;
  // The page is remembered by id: run_commit looks its index up again, as the index can shift
  // while the field is open.
  page_id_ = editor_->current_page_id();
  target_ = target;
  run_first_ = first;
  run_last_ = last;
  // The style the field starts in: the span's, the run's first row's, or the block's.
  QString start_font = target.value(QStringLiteral("font")).toString();
  // A run whose first row has no style entry falls to the next branch and takes the block's style.
  if (kind == QLatin1String("blockrun") && first >= 0 &&
      first < list_of(target, "line_styles").size())
    start_font =
        list_of(target, "line_styles").at(first).toMap().value(QStringLiteral("font")).toString();
  else if (kind != QLatin1String("span"))
    start_font =
        target.value(QStringLiteral("style")).toMap().value(QStringLiteral("font")).toString();
  // The starting flags are kept beside the current ones, so toggling bold twice counts as no
  // change.
  const auto [bold, italic] = font_flags(start_font);
  style_bold_ = style_bold0_ = bold;
  style_italic_ = style_italic0_ = italic;
  if (field_) {
    // The callbacks are armed last, once the kind, target and style they rely on belong to this
    // edit.
    field_->on_commit = [this] { commit(); };
    field_->on_cancel = [this] { cancel(); };
    field_->on_style = [this](const QString& attribute) { toggle_style(attribute); };
    field_->before_change = [this] { unfreeze(); };
  }
  // Showing the field may have scrolled the view: the field is then off its text.
  const QPointF now = to_view(baseline_scene);
  const QPointF placed = field_ ? QPointF(field_->property("baseline_x").toDouble(),
                                          field_->property("baseline_y").toDouble())
                                : now;
  // A field more than a pixel off its text is dropped and opened anew with the view as it now
  // stands: placed at y 200 with the text now at 170, it is 30 off. reopening_ allows one retry,
  // so a view that scrolls at each opening cannot cause endless recursion.
  if (!reopening_ && QLineF(now, placed).length() > 1.0) {
    cancel();
    reopening_ = true;
    if (kind == QLatin1String("span"))
      open_span_editor(target, click);
    else
      open_block_editor(target, click,
                        first < 0 ? std::nullopt : std::make_optional(std::make_pair(first, last)));
    reopening_ = false;
  }
}

// --- commit and cancel ---------------------------------------------------------------------

void InlineTextEdit::close_field() {
  drop_mask();
  drop_live_slide();
  if (field_) {
    InlineField* field = field_;
    // Cleared before the field is touched, so that a call that comes back in during the closing
    // finds no open edit.
    field_ = nullptr;
    field->disarm();
    field->hide();
    // Deletion is deferred because the call often comes from the field's own key or focus handler,
    // which still has to return.
    field->deleteLater();
  }
}

void InlineTextEdit::cancel() {
  if (!field_)
    return;
  // cancel() can also arrive while a field is being opened; left set, the flag would go on
  // blocking commits.
  opening_ = false;
  close_field();
  kind_.clear();
  target_.clear();
  editor_->setFocus(Qt::OtherFocusReason);
}

void InlineTextEdit::toggle_style(const QString& attribute) {
  if (!field_)
    return;
  unfreeze();
  if (attribute == QLatin1String("bold"))
    style_bold_ = !style_bold_;
  else if (attribute == QLatin1String("italic"))
    style_italic_ = !style_italic_;
  else
    return;
  QTextCursor all(field_->document());
  all.select(QTextCursor::Document);
  // Both properties are set from the flags whichever one was toggled, and merged over the whole
  // field, so family, size and colour stay while the text takes one weight and one slant.
  QTextCharFormat format;
  format.setFontWeight(style_bold_ ? QFont::Bold : QFont::Normal);
  format.setFontItalic(style_italic_);
  all.mergeCharFormat(format);
  // The merge above affects existing characters. The format for typing is set apart, so that text
  // typed next, even into an emptied field, has the new style.
  QTextCharFormat typing = field_->currentCharFormat();
  typing.merge(format);
  field_->setCurrentCharFormat(typing);
  QStringList words;
  if (style_bold_)
    words << QStringLiteral("grassetto");
  if (style_italic_)
    words << QStringLiteral("corsivo");
  emit editor_->statusMessage(QStringLiteral("Stile: ") +
                              (words.isEmpty() ? QStringLiteral("normale") : words.join(' ')));
}

void InlineTextEdit::commit() {
  if (!field_ || committing_ || opening_)
    return;
  // Blocks a second commit while this one runs and keeps the page change it causes from cancelling
  // anything. The edit's state is copied next, since it is cleared before the page is written.
  committing_ = true;
  const QString kind = kind_;
  const QVariantMap target = target_;
  const int first = run_first_, last = run_last_;
  // Changes are judged on the text as the field shows it, while the joined text is what gets
  // written. Comparing the joined form with initial_text_ would make joining the rows look like an
  // edit.
  const QString shown =
      kind == QLatin1String("span") ? field_->visual_text() : field_->toPlainText();
  const bool soft = soft_rows_ && kind != QLatin1String("span");
  const QString text = soft ? soft_joined(field_->document()) : shown;
  const QString hard_text = soft ? text : field_->toPlainText();
  const bool style_changed = style_bold_ != style_bold0_ || style_italic_ != style_italic0_;
  const bool unchanged = !style_changed && shown == initial_text_;
  // Read before the field closes. After a click on another widget the field has already lost the
  // focus, and taking it to the editor would steal it from that widget.
  const bool had_focus = field_->hasFocus();
  close_field();
  kind_.clear();
  target_.clear();
  if (had_focus)
    editor_->setFocus(Qt::OtherFocusReason);
  try {
    if (!unchanged)
      run_commit(kind, target, first, last, text, hard_text, style_changed);
  } catch (...) {
    // Left set, the flag would make each later commit() return at once.
    committing_ = false;
    throw;
  }
  committing_ = false;
}

// Takes the target by value because a style change is written into it. The order matters: style,
// then the full new text, then the snapshot before, the edit and the snapshot after, and last the
// undo step.
void InlineTextEdit::run_commit(const QString& kind, QVariantMap target, int first, int last,
                                const QString& text, const QString& hard_text, bool style_changed) {
  const QString page_id = page_id_;
  const int index = document_->index_of(page_id);
  if (index < 0)
    return; // the page went away under the open edit
  const bool bold = style_bold_, italic = style_italic_;
  const auto variant = [&](const QVariant& key) {
    return font_variant(key.toString(), bold, italic);
  };
  if (style_changed) {
    if (kind == QLatin1String("span")) {
      target.insert(QStringLiteral("font"), variant(target.value(QStringLiteral("font"))));
      // The embedded program is one face: kept, it would undo the toggle the user asked for.
      target.insert(QStringLiteral("rawfont"), QString());
    } else {
      // For a run, rows first to last get the new face and the block's other rows keep theirs; for
      // a whole block all rows do.
      QVariantList styles = list_of(target, "line_styles");
      const int from = kind == QLatin1String("blockrun") ? first : 0;
      const int to = kind == QLatin1String("blockrun") ? last : int(styles.size()) - 1;
      for (int i = std::max(from, 0); i <= to && i < styles.size(); ++i) {
        QVariantMap s = styles[i].toMap();
        s.insert(QStringLiteral("font"), variant(s.value(QStringLiteral("font"))));
        styles[i] = s;
      }
      target.insert(QStringLiteral("line_styles"), styles);
      if (kind == QLatin1String("blockrun")) {
        target.insert(QStringLiteral("force_flat_row"), true);
      } else {
        QVariantMap s = target.value(QStringLiteral("style")).toMap();
        s.insert(QStringLiteral("font"), variant(s.value(QStringLiteral("font"))));
        target.insert(QStringLiteral("style"), s);
      }
    }
  }

  QString new_text = text;
  if (kind == QLatin1String("blockrun")) {
    // The block is rewritten as a whole, so the edited rows are put back among the untouched ones.
    // From rows A, B, C, D with first 1 and last 2, the edit "X" gives A, X, D, and "X", "Y", "Z"
    // gives A, X, Y, Z, D.
    QStringList rows = target.value(QStringLiteral("edit_text")).toString().split('\n');
    const QStringList edited = hard_text.split('\n');
    const QStringList old_rows = rows.mid(first, last - first + 1);
    if (edited == old_rows && !style_changed)
      return;
    // The end is clamped because the block's text may have fewer rows than the run's last index
    // suggests.
    rows.erase(rows.begin() + first, rows.begin() + std::min<int>(last + 1, rows.size()));
    for (int i = 0; i < edited.size(); ++i)
      rows.insert(first + i, edited[i]);
    new_text = rows.join('\n');
  } else if (kind == QLatin1String("block")) {
    // A second check, against the target's own text and not the field's initial one. Returning
    // here leaves the page and the undo stack untouched.
    if (text == target.value(QStringLiteral("edit_text")).toString() && !style_changed)
      return;
  } else if (text == target.value(QStringLiteral("text")).toString() && !style_changed) {
    return;
  }

  const QString step = kind == QLatin1String("span")    ? ::tr("Modifica testo")
                       : kind == QLatin1String("block") ? ::tr("Modifica paragrafo")
                                                        : ::tr("Modifica riga");
  QString message;
  QByteArray before;
  QByteArray after;
  try {
    // Must come before the edit: these are the bytes the undo step holds as the earlier state.
    before = document_->snapshot_page(index);
    if (kind == QLatin1String("span")) {
      // Measured before the edit is applied, while the page still matches the target. An overflow
      // warning takes precedence over the other messages.
      const bool overflow = text_edit::measure_overflow(*document_, index, target, new_text);
      EditorWidget::CommandScope scope(editor_);
      const text_edit::SpanEditResult r =
          text_edit::apply_span_edit(*document_, index, target, new_text);
      message = overflow ? ::tr("⚠ Il nuovo testo è più largo dello spazio disponibile e potrebbe "
                                "sovrapporsi al testo accanto (Ctrl+Z per annullare)")
                : new_text.contains('\n')
                    ? ::tr("Testo su più righe — il contenuto sotto è stato spostato in giù "
                           "(Ctrl+Z per annullare)")
                : r.used_original ? ::tr("Testo modificato con il font originale del PDF")
                                  : ::tr("Testo modificato con un font simile (quello incorporato "
                                         "nel PDF non contiene tutte le lettere nuove)");
    } else {
      EditorWidget::CommandScope scope(editor_);
      const text_edit::BlockEditResult r =
          text_edit::apply_block_edit(*document_, index, target, new_text);
      const bool run = kind == QLatin1String("blockrun");
      message = r.overflow ? ::tr("⚠ Spostando in giù il contenuto si supera il fondo della "
                                  "pagina (Ctrl+Z per annullare)")
                : run      ? (r.used_original
                                  ? ::tr("Riga modificata con il font originale del PDF")
                                  : ::tr("Riga modificata con un font simile (quello del PDF non è "
                                              "riutilizzabile per il testo nuovo)"))
                           : (r.used_original
                                  ? ::tr("Paragrafo re-impaginato nella colonna con il font originale")
                                  : ::tr("Paragrafo re-impaginato con un font simile (quello del PDF "
                                              "non contiene tutte le lettere nuove)"));
    }
    after = document_->snapshot_page(index);
  } catch (const std::exception& e) {
    const QString why = QString::fromUtf8(e.what());
    const QString what = kind == QLatin1String("span")    ? QStringLiteral("modifica testo")
                         : kind == QLatin1String("block") ? QStringLiteral("modifica paragrafo")
                                                          : QStringLiteral("modifica riga");
    // The error goes to the log and the status bar, and the return comes before push_undo, so no
    // step is recorded.
    warn(QStringLiteral("%1 non riuscita: %2").arg(what, why));
    emit editor_->statusMessage(fill(::tr("⚠ Modifica non riuscita: {}"), {why}));
    return;
  }
  {
    EditorWidget::CommandScope scope(editor_);
    editor_->after_base_change(page_id);
  }
  // The edit is already on the page by now. The step carries both snapshots and the page's id, not
  // its index.
  editor_->push_undo(
      std::make_unique<PageBytesCmd>(editor_, document_, page_id, step, before, after));
  emit editor_->statusMessage(message);
}
