// The editor's live items: adding with undo, attaching and detaching for the undo commands,
// deleting, selection, styles, signatures, writing back to the page models and releasing.
// Also the keyboard, whose keys act mostly on the selected items.
#include "ui/editor/editor.h"

#include "core/document/document.h"
#include "core/i18n/i18n.h"
#include "core/platform/log.h"
#include "ui/commands/item_ref.h"
#include "ui/commands/overlay_commands.h"
#include "ui/items/items.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QUndoStack>

// --- adding, attaching, detaching ----------------------------------------------------------

void EditorWidget::push_undo(std::unique_ptr<QUndoCommand> command) {
  // A push from inside one of the editor's own commands (an item losing the keyboard focus
  // while an undo takes it out of the scene) would be stacked in the middle of that undo;
  // such a command is dropped, and the item keeps its text with the command that moves it.
  if (!undo_stack_ || running_command())
    return;
  undo_stack_->push(command.release());
}

void EditorWidget::add_item(QGraphicsObject* item, const QPointF& pos) {
  if (!item)
    return;
  if (current_page_id_.isEmpty()) {
    delete item;
    return;
  }
  item->setPos(pos);
  scene_->addItem(item);
  page_items_[current_page_id_].append(item);
  give_identity(current_page_id_, item);
  if (undo_stack_)
    undo_stack_->push(new AddItemCmd(this, current_page_id_, item)); // first redo: nothing
  emit documentModified();
}

void EditorWidget::attach_item(const QString& page_id, QGraphicsObject* item) {
  if (!item)
    return;
  detached_.remove(item);
  // A freed page is built again first: the item joins what the page holds, not replaces it.
  make_live(page_id);
  give_identity(page_id, item);
  QList<QGraphicsObject*>& list = page_items_[page_id];
  if (!list.contains(item))
    list.append(item);
  if (page_id == current_page_id_ && item->scene() != scene_) {
    if (item->scene())
      item->scene()->removeItem(item);
    scene_->addItem(item);
  }
  emit documentModified();
}

void EditorWidget::detach_item(const QString& page_id, QGraphicsObject* item) {
  if (!item)
    return;
  auto it = page_items_.find(page_id);
  if (it != page_items_.end())
    it->removeAll(item);
  if (item->scene()) {
    // Typing ends while the item is still in its scene.
    if (item->hasFocus())
      item->clearFocus();
    item->setSelected(false);
    item->scene()->removeItem(item);
  }
  detached_.insert(item);
  emit documentModified();
}

bool EditorWidget::has_uncommitted_typing() const {
  const QGraphicsItem* focus = scene_->focusItem();
  if (const auto* box = dynamic_cast<const TextBoxItem*>(focus))
    return box->has_uncommitted_text();
  if (const auto* comb = dynamic_cast<const CombTextItem*>(focus))
    return comb->has_uncommitted_text();
  return hooks_.inline_edit_pending && hooks_.inline_edit_pending();
}

void EditorWidget::commit_typing() {
  if (scene_->focusItem())
    scene_->setFocusItem(nullptr);
  // An open edit of the page's own text is typing too (saving, exporting, a tool change).
  if (hooks_.commit_inline_edit)
    hooks_.commit_inline_edit();
}

void EditorWidget::discard_empty_item(QGraphicsItem* item) {
  auto* object = item ? item->toGraphicsObject() : nullptr;
  if (!object || releasing_ || running_command() || current_page_id_.isEmpty() ||
      !page_items_.value(current_page_id_).contains(object))
    return;
  if (undo_stack_ && undo_stack_->index() > 0) {
    QUndoCommand* top = const_cast<QUndoCommand*>(undo_stack_->command(undo_stack_->index() - 1));
    const auto* add = dynamic_cast<const AddItemCmd*>(top);
    if (add && add->item() == object) {
      // The box was just made and never held text: its adding step is undone here and,
      // marked obsolete, leaves the stack on the stack's own undo (which then skips it).
      top->undo();
      top->setObsolete(true);
      undo_stack_->undo();
      return;
    }
  }
  if (undo_stack_)
    undo_stack_->push(new RemoveItemsCmd(this, current_page_id_, {object}));
  else
    detach_item(current_page_id_, object);
}

void EditorWidget::delete_selection() {
  if (current_page_id_.isEmpty() || !undo_stack_)
    return;
  const QList<QGraphicsObject*> selected = selected_overlays();
  if (selected.isEmpty())
    return;
  undo_stack_->push(new RemoveItemsCmd(this, current_page_id_, selected));
}

// --- selection -----------------------------------------------------------------------------

QList<QGraphicsObject*> EditorWidget::selected_overlays() const {
  QList<QGraphicsObject*> out;
  const QList<QGraphicsObject*> live = page_items_.value(current_page_id_);
  for (QGraphicsItem* item : scene_->selectedItems()) {
    QGraphicsObject* object = item->toGraphicsObject();
    if (object && live.contains(object))
      out.append(object);
  }
  return out;
}

void EditorWidget::on_selection_changed() {
  const QList<QGraphicsObject*> selected = selected_overlays();
  emit selectionStyleChanged(selected.size() == 1 ? selected.first() : nullptr);
}

// --- styles and signatures -----------------------------------------------------------------

void EditorWidget::apply_style(const QString& font, double size, std::optional<QColor> color,
                               double pitch, double width) {
  if (!font.isEmpty())
    style_.font = font;
  if (size != 0) {
    style_.size = size;
    style_.stamp_size = std::max(size, 8.0);
  }
  if (color) {
    style_.color = *color;
    style_.pen_color = *color;
  }
  if (pitch != 0)
    style_.pitch = pitch;
  if (width != 0)
    style_.pen_width = width;
  const QList<QGraphicsObject*> selected = selected_overlays();
  for (QGraphicsObject* item : selected)
    restyle(item, font, size, color, pitch, width);
  if (!selected.isEmpty())
    emit unrecordedChange(); // a restyle is no undo step
}

void EditorWidget::restyle(QGraphicsObject* item, const QString& font, double size,
                           std::optional<QColor> color, double pitch, double width) {
  if (auto* box = dynamic_cast<TextBoxItem*>(item)) {
    box->set_style(font, size, color);
  } else if (auto* comb = dynamic_cast<CombTextItem*>(item)) {
    comb->set_style(font, size, color, pitch);
  } else if (auto* stamp = dynamic_cast<StampItem*>(item)) {
    stamp->set_style(color, width); // a stamp keeps its size
  } else if (auto* ink = dynamic_cast<InkItem*>(item)) {
    ink->set_style(color, width);
  } else if (auto* highlight = dynamic_cast<HighlightItem*>(item)) {
    if (color)
      highlight->set_style(color);
  }
  // Images and field previews keep their look.
}

void EditorWidget::place_signature(const QString& asset, const QByteArray& bytes,
                                   const QPointF& point) {
  if (current_page_id_.isEmpty())
    return;
  QByteArray data = bytes;
  if (assets_) {
    if (!assets_->contains(asset))
      assets_->insert(asset, bytes);
    // The item shows what a save or an export will draw under that name.
    data = assets_->value(asset);
  }
  auto* image = new ImageItem(asset, data);
  const QSizeF s = image->size();
  add_item(image, point - QPointF(s.width() / 2, s.height() / 2));
  set_tool(QStringLiteral("select"));
}

// --- records and release -------------------------------------------------------------------

void EditorWidget::sync_to_model() {
  if (!document_)
    return;
  for (auto it = page_items_.cbegin(); it != page_items_.cend(); ++it) {
    const int index = document_->index_of(it.key());
    if (index < 0)
      continue;
    QVariantList records;
    for (QGraphicsObject* item : it.value())
      if (const OverlayItem* overlay = overlay_of(item))
        records.append(overlay->to_dict());
    document_->set_page_items(index, records);
  }
}

void EditorWidget::release_pages() {
  // A spell of typing ends first, so that its text is in the records.
  scene_->setFocusItem(nullptr);
  sync_to_model();
  if (hooks_.leaving_page)
    hooks_.leaving_page();
  cancel_gestures();
  render_timer_.stop();
  scene_->clearSelection();
  releasing_ = true;
  for (const QList<QGraphicsObject*>& items : std::as_const(page_items_))
    qDeleteAll(items);
  page_items_.clear();
  qDeleteAll(detached_);
  detached_.clear();
  identity_page_.clear();
  written_back_.clear();
  releasing_ = false;
  delete background_;
  background_ = nullptr;
  background_rendered_ = false;
  drop_neighbours(); // their pages may move or go
  column_tops_.clear();
  column_generation_ = -1;
  current_page_id_.clear();
  centre_left_by_press_.clear();
  fit_when_shown_ = false;
}

// --- live pages and identities ------------------------------------------------------------

int EditorWidget::live_item_count() const {
  int count = 0;
  for (const QList<QGraphicsObject*>& items : page_items_)
    count += int(items.size());
  return count;
}

void EditorWidget::give_identity(const QString& page_id, QGraphicsObject* item) {
  quint64 identity = item_identity(item);
  if (identity == 0) {
    identity = next_identity_++;
    set_item_identity(item, identity);
  }
  identity_page_.insert(identity, page_id);
}

void EditorWidget::make_live(const QString& page_id) {
  if (!document_ || releasing_ || page_items_.contains(page_id))
    return;
  const int index = document_->index_of(page_id);
  if (index < 0)
    return;
  // The records are read only this once; afterwards the live items are the truth. An item
  // written back from this page takes its identity again when its record is unchanged, so
  // that the undo steps that refer to it find it.
  QList<QPair<quint64, QVariant>> earlier = written_back_.take(page_id);
  QList<QGraphicsObject*> built;
  static const AssetMap no_assets;
  for (const QVariant& record : document_->page(index).items) {
    try {
      std::unique_ptr<QGraphicsObject> item =
          item_from_dict(record.toMap(), assets_ ? *assets_ : no_assets);
      if (!item)
        continue;
      for (qsizetype k = 0; k < earlier.size(); ++k)
        if (earlier.at(k).second == record) {
          set_item_identity(item.get(), earlier.takeAt(k).first);
          break;
        }
      built.append(item.release());
    } catch (const std::exception& e) {
      warn(QStringLiteral("elemento non ricostruito: %1").arg(QString::fromUtf8(e.what())));
    }
  }
  page_items_.insert(page_id, built);
  for (QGraphicsObject* item : std::as_const(built))
    give_identity(page_id, item);
}

QGraphicsObject* EditorWidget::live_item(quint64 identity) {
  if (identity == 0 || releasing_)
    return nullptr;
  for (QGraphicsObject* item : std::as_const(detached_))
    if (item_identity(item) == identity)
      return item;
  const QString page_id = identity_page_.value(identity);
  if (page_id.isEmpty())
    return nullptr;
  make_live(page_id);
  for (QGraphicsObject* item : page_items_.value(page_id))
    if (item_identity(item) == identity)
      return item;
  return nullptr;
}

void EditorWidget::write_back_far_pages(const QSet<int>& near) {
  if (!document_ || releasing_)
    return;
  QStringList far;
  for (auto it = page_items_.cbegin(); it != page_items_.cend(); ++it) {
    if (it.key() == current_page_id_)
      continue;
    const int index = document_->index_of(it.key());
    if (index >= 0 && !near.contains(index))
      far.append(it.key());
  }
  releasing_ = true; // nothing the items do while they go reaches the undo stack
  for (const QString& page_id : std::as_const(far)) {
    const QList<QGraphicsObject*> items = page_items_.take(page_id);
    QVariantList records;
    QList<QPair<quint64, QVariant>> kept;
    for (QGraphicsObject* item : items)
      if (const OverlayItem* overlay = overlay_of(item)) {
        const QVariant record = overlay->to_dict();
        records.append(record);
        kept.append({item_identity(item), record});
      }
    document_->set_page_items(document_->index_of(page_id), records);
    written_back_.insert(page_id, kept);
    for (QGraphicsObject* item : items) {
      if (item->scene())
        item->scene()->removeItem(item);
      delete item;
    }
  }
  releasing_ = false;
}

void EditorWidget::after_base_change(const QString& page_id) {
  if (hooks_.page_content_changed)
    hooks_.page_content_changed(page_id);
  emit baseTextEdited(page_id);
  refresh_current_page();
  emit documentModified();
  emit unrecordedChange();
}

// --- keyboard ------------------------------------------------------------------------------

bool EditorWidget::typing_item_has_focus() const {
  QGraphicsItem* focus = scene_->focusItem();
  if (!focus)
    return false;
  // A text box keeps the focus after a click that only selected it; it takes keys only
  // while it is being typed into.
  if (const auto* box = dynamic_cast<const TextBoxItem*>(focus))
    return box->is_editing();
  return true;
}

void EditorWidget::nudge_selection(double dx, double dy) {
  for (QGraphicsObject* item : selected_overlays())
    item->moveBy(dx, dy);
  emit documentModified();
  emit unrecordedChange(); // a nudge is no undo step
}

void EditorWidget::keyPressEvent(QKeyEvent* event) {
  // Escape ends typing in a text box (the typed text becomes one undo step).
  if (event->key() == Qt::Key_Escape && dynamic_cast<TextBoxItem*>(scene_->focusItem()) &&
      typing_item_has_focus()) {
    commit_typing();
    event->accept();
    return;
  }
  if (typing_item_has_focus()) {
    QGraphicsView::keyPressEvent(event);
    return;
  }
  if (hooks_.form_fill_key && hooks_.form_fill_key(event)) {
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::Copy) && hooks_.copy_text_selection &&
      hooks_.copy_text_selection()) {
    event->accept();
    return;
  }
  const int key = event->key();
  if (key == Qt::Key_Delete) {
    // Selected overlays go first; without any, the selected image of the page's content.
    if (selected_overlays().isEmpty() && hooks_.content_image_delete &&
        hooks_.content_image_delete()) {
      event->accept();
      return;
    }
    delete_selection();
    event->accept();
    return;
  }
  if (key == Qt::Key_Escape) {
    set_tool(QStringLiteral("select"));
    emit statusMessage(::tr("Strumento: seleziona"));
    event->accept();
    return;
  }
  if (continuous_ && event->modifiers() == Qt::NoModifier &&
      (key == Qt::Key_Home || key == Qt::Key_End)) {
    goto_page(key == Qt::Key_Home ? 0 : document_->page_count() - 1);
    event->accept();
    return;
  }
  if (continuous_ && key == Qt::Key_Space &&
      (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::ShiftModifier)) {
    // A screen on (back with Shift), less a little, so that the last lines stay in sight.
    QScrollBar* bar = verticalScrollBar();
    const int step = std::max(1, bar->pageStep() - bar->pageStep() / 10);
    bar->setValue(bar->value() + (event->modifiers() == Qt::ShiftModifier ? -step : step));
    event->accept();
    return;
  }
  if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
    if (!selected_overlays().isEmpty()) {
      const double step = (event->modifiers() & Qt::ShiftModifier) ? 5.0 : 1.0;
      const double dx = key == Qt::Key_Left ? -step : key == Qt::Key_Right ? step : 0;
      const double dy = key == Qt::Key_Up ? -step : key == Qt::Key_Down ? step : 0;
      nudge_selection(dx, dy); // no undo step for a nudge
      event->accept();
      return;
    }
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
      goto_relative(key == Qt::Key_Left ? -1 : 1);
      event->accept();
      return;
    }
  }
  QGraphicsView::keyPressEvent(event);
}
