/*
 * Lets the user fill the document's existing form fields on the page by laying a veil over each
 * one. Entries arrive per page index through set_fields and become veils whenever a page is shown;
 * presses and keys then come in through the editor's hooks and event filters. A filled value is
 * not stored here: it leaves through the fieldFilled signal. A receiver may answer that signal by
 * setting the fields again, which deletes every veil, so code that goes on after closing the text
 * box must find its veil again by name and position.
 */
#include "ui/editor/form_fill.h"

#include "core/document/document.h"
#include "core/forms/new_fields.h"
#include "core/i18n/i18n.h"
#include "ui/editor/editor.h"
#include "ui/items/pdf_field_veil.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTextEdit>
#include <optional>
#include <utility>

FormFill::FormFill(EditorWidget* editor) : QObject(editor), editor_(editor) {
  EditorHooks& h = editor->hooks();
  // Other features (comparison boxes) draw on a shown page too: theirs still runs.
  auto previous_shown = h.page_shown;
  // The earlier hook is captured by value because this assignment replaces it; it runs first, then
  // the veils are drawn.
  h.page_shown = [this, previous_shown](const QString& page_id) {
    if (previous_shown)
      previous_shown(page_id);
    draw_veils();
  };
  auto previous_decorate = h.decorate_page;
  h.decorate_page = [this, previous_decorate](int index, QGraphicsItem* layer) {
    if (previous_decorate)
      previous_decorate(index, layer);
    draw_passive_veils(index, layer);
  };
  // Unlike the two hooks above, these three replace any handler set earlier.
  h.form_fill_press = [this](const QPointF& p) { return press(p); };
  h.form_fill_key = [this](QKeyEvent* e) { return key(e); };
  h.document_field_names = [this] { return field_names_; };
  // Tab and Shift+Tab never reach a widget's keyPressEvent (QWidget::event moves the focus
  // first): they are taken here while veils exist.
  editor->installEventFilter(this);
}

void FormFill::set_fields(const QMap<int, QVariantList>& per_page, const QStringList& field_names) {
  per_page_ = per_page;
  QStringList names = field_names;
  for (const QVariantList& entries : per_page)
    for (const QVariant& e : entries)
      names << e.toMap().value(QStringLiteral("name")).toString();
  // These names feed the document_field_names hook, so new fields can avoid them.
  field_names_ = forms::names_with_parents(names);
  // The shown page and the pages around it are drawn by separate paths, so both need refreshing.
  draw_veils();
  editor_->redecorate_pages();
}

namespace {

// A widget entry's rectangle in the scene points of a page of that height; nullopt without one.
std::optional<QRectF> veil_rect(const QVariantMap& entry, double page_height) {
  // An entry whose rectangle does not have exactly four numbers gets no veil.
  const QVariantList r = entry.value(QStringLiteral("rect")).toList();
  if (r.size() != 4)
    return std::nullopt;
  const double x0 = r[0].toDouble(), y0 = r[1].toDouble(), x1 = r[2].toDouble(),
               y1 = r[3].toDouble();
  // PDF measures y upwards from the bottom, the scene downwards from the top. On a page 800 high,
  // the corners (100, 700) and (200, 720) give x 100, y 80, width 100, height 20. The corners may
  // come in either order.
  return QRectF(std::min(x0, x1), page_height - std::max(y0, y1), std::abs(x1 - x0),
                std::abs(y1 - y0));
}

} // namespace

// Veils of the pages around the shown one are for display only: they take no mouse input and are
// not added to veils_, so presses and Tab pass them by. The layer owns them as its children.
void FormFill::draw_passive_veils(int index, QGraphicsItem* layer) {
  const PdfDocument* doc = editor_->document();
  if (!doc || index < 0 || index >= doc->page_count())
    return;
  const double page_height = doc->page(index).height;
  for (const QVariant& e : per_page_.value(index)) {
    const QVariantMap entry = e.toMap();
    const std::optional<QRectF> rect = veil_rect(entry, page_height);
    if (!rect)
      continue;
    auto* veil = new PdfFieldVeil(entry, *rect);
    veil->setAcceptHoverEvents(false);
    veil->setAcceptedMouseButtons(Qt::NoButton);
    veil->setParentItem(layer);
  }
}

void FormFill::draw_veils() {
  // Nothing is written here: the open box belongs to a veil deleted below, and emitting
  // fieldFilled could start another redraw inside this one.
  close_text_box(false);
  // A value written redraws every veil of the page: the field that had the focus keeps it, so
  // that Tab and Shift+Tab go on from there.
  const int index = editor_->current_index();
  std::optional<std::pair<QString, QPointF>> focused;
  // The focus is kept only when the same page is drawn again; on a change of page it is dropped.
  if (focus_ && index == veils_page_)
    focused = std::make_pair(focus_->name(), focus_->boundingRect().topLeft());
  for (PdfFieldVeil* v : veils_) {
    if (v->scene())
      v->scene()->removeItem(v);
    delete v;
  }
  veils_.clear();
  focus_ = nullptr;
  veils_page_ = index;
  const PageModel* page = editor_->current_page();
  if (!page || index < 0)
    return;
  const double page_height = page->height;
  for (const QVariant& e : per_page_.value(index)) {
    const QVariantMap entry = e.toMap();
    const std::optional<QRectF> rect = veil_rect(entry, page_height);
    if (!rect)
      continue;
    auto* veil = new PdfFieldVeil(entry, *rect);
    editor_->editor_scene()->addItem(veil);
    veils_.append(veil);
  }
  if (focused)
    if (PdfFieldVeil* again = find_again(focused->first, focused->second)) {
      again->set_focused(true);
      focus_ = again;
    }
}

// Returns true when a field took the press. Where veils overlap, the first in entry order wins.
bool FormFill::press(const QPointF& scene_point) {
  if (veils_.isEmpty())
    return false;
  for (PdfFieldVeil* v : veils_) {
    if (!v->boundingRect().contains(scene_point))
      continue;
    if (v->read_only()) {
      emit editor_->statusMessage(fill(::tr("Campo «{}» — sola lettura"), {v->name()}));
      return true;
    }
    set_focus(v);
    open_field(v);
    // The loop must end here, since opening the field may have rebuilt veils_.
    return true;
  }
  // A press outside the fields commits the open text and is left to the editor.
  close_text_box(true);
  return false;
}

// While a text box is open its keys are handled in eventFilter, so nothing is taken here.
bool FormFill::key(QKeyEvent* event) {
  if (veils_.isEmpty() || edit_)
    return false;
  if (event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier)) {
    next_field(true);
    return true;
  }
  // Shift+Tab can arrive as Backtab or as Tab with the Shift modifier.
  if (event->key() == Qt::Key_Backtab ||
      (event->key() == Qt::Key_Tab && (event->modifiers() & Qt::ShiftModifier))) {
    next_field(false);
    return true;
  }
  if (focus_ && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                 event->key() == Qt::Key_Enter)) {
    open_field(focus_);
    return true;
  }
  return false;
}

// A null veil clears the focus mark from every field.
void FormFill::set_focus(PdfFieldVeil* veil) {
  for (PdfFieldVeil* v : veils_)
    v->set_focused(v == veil);
  focus_ = veil;
  if (veil)
    editor_->ensureVisible(veil->boundingRect(), 40, 40);
}

// The name alone is not enough, since the buttons of a radio group share it; the top-left corner,
// within 1 point, tells them apart. Returns nullptr when the field is gone.
PdfFieldVeil* FormFill::find_again(const QString& name, const QPointF& top_left) const {
  for (PdfFieldVeil* v : veils_)
    if (v->name() == name && std::abs(v->boundingRect().x() - top_left.x()) <= 1 &&
        std::abs(v->boundingRect().y() - top_left.y()) <= 1)
      return v;
  return nullptr;
}

void FormFill::open_field(PdfFieldVeil* veil) {
  if (!veil || veil->read_only())
    return;
  // Copied before the box closes, because the veil may be deleted by then.
  const QString name = veil->name();
  const QPointF top_left = veil->boundingRect().topLeft();
  close_text_box(true); // may rebuild the veils
  // Only the pointer value is compared, so a deleted veil is not read.
  if (!veils_.contains(veil)) {
    veil = find_again(name, top_left);
    if (!veil)
      return;
    set_focus(veil);
  }
  const QString type = veil->field_type();
  const QVariantMap& entry = veil->entry();
  if (type == QLatin1String("checkbox")) {
    emit fieldFilled(name, !entry.value(QStringLiteral("value")).toBool());
  } else if (type == QLatin1String("radio")) {
    // A button with its own choice sends it directly; without one the user picks from the options.
    if (entry.contains(QStringLiteral("scelta")))
      emit fieldFilled(name, entry.value(QStringLiteral("scelta")).toString());
    else
      choose_from_list(veil);
  } else if (type == QLatin1String("choice")) {
    choose_from_list(veil);
  } else {
    open_text_box(veil);
  }
}

void FormFill::choose_from_list(PdfFieldVeil* veil) {
  const QStringList options = veil->entry().value(QStringLiteral("options")).toStringList();
  if (options.isEmpty())
    return;
  // Copied because the menu runs its own event loop, during which the veils may be rebuilt.
  const QString name = veil->name();
  const QString current = veil->entry().value(QStringLiteral("value")).toString();
  QMenu menu(editor_);
  menu.setObjectName(QStringLiteral("campoElenco"));
  for (const QString& o : options) {
    QAction* a = menu.addAction(o);
    a->setCheckable(true);
    a->setChecked(o == current);
  }
  const QPoint at =
      editor_->viewport()->mapToGlobal(editor_->mapFromScene(veil->boundingRect().bottomLeft()));
  // Dismissing the menu returns no action, and the value stays as it was.
  if (QAction* chosen = menu.exec(at))
    emit fieldFilled(name, chosen->text());
}

void FormFill::open_text_box(PdfFieldVeil* veil) {
  // The box is a child of the viewport, so the field's rectangle is converted from scene points to
  // viewport pixels.
  const QRect r = editor_->mapFromScene(veil->boundingRect()).boundingRect();
  auto* box = new QTextEdit(editor_->viewport());
  box->setObjectName(QStringLiteral("campoModulo"));
  box->setAcceptRichText(false);
  box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  const bool multiline = veil->entry().value(QStringLiteral("multiline")).toBool();
  if (!multiline)
    box->setLineWrapMode(QTextEdit::NoWrap);
  box->setPlainText(veil->entry().value(QStringLiteral("value")).toString());
  box->setGeometry(r.x(), r.y(), std::max(r.width(), 24), std::max(r.height(), 16));
  // The font follows the field's height on screen: 20 pixels give 12, while 10 pixels would give 6
  // and are raised to 8.
  const int px = std::max(8, int(std::lround(r.height() * 0.62)));
  box->setStyleSheet(QStringLiteral("QTextEdit#campoModulo { background: #fffbe6; color: "
                                    "#101010; border: 1px solid #3a7abe; padding: 0px; "
                                    "font-size: %1px; }")
                         .arg(px));
  box->installEventFilter(this);
  box->show();
  box->setFocus();
  box->moveCursor(QTextCursor::End);
  edit_ = box;
  active_ = veil;
}

// Closes the box, if one is open, and with `write` emits its text when it differs from the field's
// value. Calling it with no box open does nothing.
void FormFill::close_text_box(bool write) {
  QTextEdit* box = edit_;
  PdfFieldVeil* veil = active_;
  // Cleared before the box is hidden: hiding takes its focus away, and a nested call must find
  // nothing left to close.
  edit_ = nullptr;
  active_ = nullptr;
  if (!box)
    return;
  const QString text = box->toPlainText();
  box->removeEventFilter(this);
  box->hide();
  // Deletion is deferred because this can run inside the box's own event filter.
  box->deleteLater();
  // Emitting comes last, as it may rebuild the veils and leave `veil` dangling.
  if (write && veil && text != veil->entry().value(QStringLiteral("value")).toString())
    emit fieldFilled(veil->name(), text);
}

// Moves through the fillable fields of the shown page in entry order, wrapping at both ends.
// Read-only fields are skipped.
void FormFill::next_field(bool forward) {
  QList<PdfFieldVeil*> fillable;
  for (PdfFieldVeil* v : veils_)
    if (!v->read_only())
      fillable.append(v);
  if (fillable.isEmpty())
    return;
  // The field being edited counts as the starting point before the one merely focused.
  PdfFieldVeil* reference = active_ ? active_ : focus_;
  const qsizetype at = fillable.indexOf(reference);
  PdfFieldVeil* target;
  // With no starting point, Tab goes to the first field and Shift+Tab to the last.
  if (at < 0)
    target = forward ? fillable.first() : fillable.last();
  else
    target = fillable[(at + (forward ? 1 : fillable.size() - 1)) % fillable.size()];
  const QString name = target->name();
  const QPointF top_left = target->boundingRect().topLeft();
  close_text_box(true);
  if (!veils_.contains(target))
    target = find_again(name, top_left);
  if (!target)
    return;
  set_focus(target);
  // Only text fields open at once; the others just take the focus and wait for Space or Enter, so
  // tabbing past them changes no value.
  if (target->field_type() == QLatin1String("text"))
    open_field(target);
}

bool FormFill::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_) {
    // An item of the scene that has the focus keeps its own Tab key.
    if (event->type() != QEvent::KeyPress || edit_ || veils_.isEmpty() ||
        editor_->editor_scene()->focusItem())
      return false;
    auto* k = static_cast<QKeyEvent*>(event);
    // Other keys are left to the form_fill_key hook.
    return (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && key(k);
  }
  if (watched != edit_)
    return QObject::eventFilter(watched, event);
  if (event->type() == QEvent::FocusOut) {
    // Losing the focus commits the text; returning false lets the box process the event too.
    close_text_box(true);
    return false;
  }
  if (event->type() != QEvent::KeyPress)
    return false;
  auto* k = static_cast<QKeyEvent*>(event);
  const bool multiline = active_ && active_->entry().value(QStringLiteral("multiline")).toBool();
  const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
  // Escape drops what was typed.
  if (k->key() == Qt::Key_Escape) {
    close_text_box(false);
    return true;
  }
  // Enter commits a single-line field. In a multiline one it adds a line break, and Ctrl+Enter
  // commits.
  if (enter && (!multiline || (k->modifiers() & Qt::ControlModifier))) {
    close_text_box(true);
    return true;
  }
  if (k->key() == Qt::Key_Backtab ||
      (k->key() == Qt::Key_Tab && (k->modifiers() & Qt::ShiftModifier))) {
    next_field(false);
    return true;
  }
  if (k->key() == Qt::Key_Tab) {
    next_field(true);
    return true;
  }
  return false;
}
