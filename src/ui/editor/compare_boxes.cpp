/*
 * Draws the rectangles of a comparison by two routes: page_shown puts those of the shown page
 * straight into the scene and tracks them in items_, while decorate_page hangs those of a column
 * page from the layer it is given. Both end in make_boxes, which yields nothing unless the
 * document's generation equals the one stored by set_compare_overlay. A generation_ of -1 means
 * that no comparison is held. Each hook ends by calling the handler it replaced, if there was one.
 */
#include "ui/editor/compare_boxes.h"

#include "core/document/document.h"
#include "ui/editor/editor.h"

#include <QBrush>
#include <QGraphicsRectItem>
#include <QPen>

namespace {

const QColor BOX_COLOR(230, 40, 40);
constexpr int BOX_FILL_ALPHA = 40;
constexpr double BOX_PEN_WIDTH = 1.5; // points: the pen scales with the zoom

} // namespace

CompareBoxes::CompareBoxes(EditorWidget* editor) : QObject(editor), editor_(editor) {
  EditorHooks& h = editor_->hooks();
  auto prev_shown = h.page_shown;
  h.page_shown = [this, prev_shown](const QString& page_id) {
    check_generation(); // a page operation shows its pages again: stale boxes go here

    const PdfDocument* doc = editor_->document();
    draw_compare_boxes(doc ? doc->index_of(page_id) : -1);
    if (prev_shown)
      prev_shown(page_id);
  };
  auto prev_leaving = h.leaving_page;
  h.leaving_page = [this, prev_leaving] {
    remove_items(); // the data stays for the next page shown
    if (prev_leaving)
      prev_leaving();
  };
  auto prev_decorate = h.decorate_page;
  h.decorate_page = [this, prev_decorate](int index, QGraphicsItem* layer) {
    // The returned list is not kept: the items are children of the layer and are deleted with it.
    make_boxes(index, layer);
    if (prev_decorate)
      prev_decorate(index, layer);
  };
  auto prev_content = h.page_content_changed;
  h.page_content_changed = [this, prev_content](const QString& page_id) {
    clear();
    if (prev_content)
      prev_content(page_id);
  };
}

void CompareBoxes::set_compare_overlay(const QMap<int, QList<QRectF>>& boxes,
                                       const QList<int>& changed) {
  boxes_ = boxes;
  changed_ = changed;
  const PdfDocument* doc = editor_->document();
  // Stored before anything is drawn, because make_boxes compares it with the document.
  generation_ = doc ? doc->generation() : -1;
  draw_compare_boxes(editor_->current_index());
  editor_->redecorate_pages();
  // The parameter `changed` hides the signal of that name, hence this->.
  emit this->changed();
}

void CompareBoxes::clear() {
  const bool had = !boxes_.isEmpty() || !changed_.isEmpty() || !items_.isEmpty();
  boxes_.clear();
  changed_.clear();
  // Reset before redecorate_pages, so that make_boxes adds nothing to the layers and a nested
  // check_generation does not clear again.
  generation_ = -1;
  remove_items();
  if (had) {
    editor_->redecorate_pages();
    emit changed();
  }
}

bool CompareBoxes::active() {
  check_generation();
  return generation_ >= 0;
}

// Relies on changed_ being in ascending order. With changed pages 1, 4 and 7 in a document of 6
// pages, 7 is left out: from 1 the answer is 4, from 4 it wraps to 1.
int CompareBoxes::next_changed_page(int index) {
  check_generation();
  const PdfDocument* doc = editor_->document();
  const int count = doc ? doc->page_count() : 0;
  QList<int> present;
  for (int i : changed_)
    if (i < count)
      present.append(i);
  if (present.isEmpty())
    return -1;
  for (int i : present)
    if (i > index)
      return i;
  return present.first();
}

void CompareBoxes::check_generation() {
  const PdfDocument* doc = editor_->document();
  if (generation_ >= 0 && (!doc || !doc->is_open() || doc->generation() != generation_))
    clear();
}

void CompareBoxes::remove_items() {
  for (QGraphicsRectItem* item : items_)
    delete item; // removes it from the scene
  items_.clear();
}

void CompareBoxes::draw_compare_boxes(int index) {
  remove_items();
  if (index < 0)
    return;
  items_ = make_boxes(index, nullptr);
}

QList<QGraphicsRectItem*> CompareBoxes::make_boxes(int index, QGraphicsItem* parent) {
  QList<QGraphicsRectItem*> made;
  const PdfDocument* doc = editor_->document();
  // A layer is decorated while the column is laid out: a stale comparison draws nothing there
  // and is dropped when a page is next shown.
  if (index < 0 || generation_ < 0 || !doc || doc->generation() != generation_)
    return made;
  QPen pen(BOX_COLOR);
  pen.setWidthF(BOX_PEN_WIDTH);
  QColor fill = BOX_COLOR;
  fill.setAlpha(BOX_FILL_ALPHA);
  for (const QRectF& r : boxes_.value(index)) {
    auto* item = new QGraphicsRectItem(r);
    item->setPen(pen);
    item->setBrush(fill);
    item->setZValue(Z_COMPARE);
    item->setFlag(QGraphicsItem::ItemIsSelectable, false);
    // Clicks pass through the box to whatever lies beneath it.
    item->setAcceptedMouseButtons(Qt::NoButton);
    if (parent)
      item->setParentItem(parent);
    else
      editor_->editor_scene()->addItem(item);
    made.append(item);
  }
  return made;
}
