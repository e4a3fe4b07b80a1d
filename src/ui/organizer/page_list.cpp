/*
 * Runs the card grid and its own drag of pages. A press is remembered, and enough movement makes
 * start_drag() take the selected items out of the list and leave a placeholder slot, which
 * dragMoveEvent() moves along with the pointer. dropEvent() only records that a drop took place;
 * once the drag has run, finish_drag() puts the items at the slot or back in their former rows.
 * Until then dragged_ and former_rows_ hold what is needed to restore them. Wheel scrolling, zoom
 * steps and dropped files are handled here too.
 */
#include "ui/organizer/page_list.h"

#include "ui/organizer/card_painting.h"
#include "ui/organizer/organizer.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <limits>

namespace {

// The format alone marks a page drag; its data is not read.
bool carries_pages(const QMimeData* md) {
  return md && md->hasFormat(QString::fromLatin1(MIME_PAGES));
}

} // namespace

PageList::PageList(QWidget* parent) : QListWidget(parent) {
  setObjectName(QStringLiteral("pageGrid"));
  setViewMode(QListView::IconMode);
  setResizeMode(QListView::Adjust);
  setMovement(QListView::Snap);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setSpacing(6);
  setUniformItemSizes(true);
  setWordWrap(false);
  setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_Hover, true);
  // The view modes above switch Qt's own item dragging on; the drag here is our own.
  setDragEnabled(false);
  setDropIndicatorShown(false);
  setDragDropMode(QAbstractItemView::NoDragDrop);
  // Has to follow setDragDropMode(), since NoDragDrop turns the acceptance of drops off.
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
}

QString PageList::page_id(const QListWidgetItem* item) {
  return item ? item->data(Qt::UserRole).toString() : QString();
}

QStringList PageList::ids_in_order() const {
  QStringList ids;
  for (int r = 0; r < count(); ++r) {
    const QString id = page_id(item(r));
    if (!id.isEmpty())
      ids.append(id);
  }
  return ids;
}

// Accepting the ShortcutOverride makes Qt deliver Page Up and Page Down to the grid as key presses
// instead of triggering a shortcut on the same key. With Ctrl or Alt they remain available as
// shortcuts.
bool PageList::event(QEvent* e) {
  if (e->type() == QEvent::ShortcutOverride) {
    const auto* k = static_cast<QKeyEvent*>(e);
    if ((k->key() == Qt::Key_PageUp || k->key() == Qt::Key_PageDown) &&
        !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      e->accept();
      return true;
    }
  }
  return QListWidget::event(e);
}

void PageList::wheelEvent(QWheelEvent* e) {
  const int dy = e->angleDelta().y();
  if (e->modifiers() & Qt::ControlModifier) {
    emit zoomStep(dy > 0 ? +1 : -1);
    e->accept();
    return;
  }
  // One wheel notch (120) scrolls about a third of a card, at least 60 pixels: with icons 195 high
  // the step is (195 + 62) / 3 = 85, and a finer delta of 40 scrolls 28.
  const int step = std::max(60, (iconSize().height() + 62) / 3);
  const int by = static_cast<int>(dy / 120.0 * step);
  verticalScrollBar()->setValue(verticalScrollBar()->value() - by);
  e->accept();
}

void PageList::mousePressEvent(QMouseEvent* e) {
  bool keep_selection = false;
  QItemSelection before;
  if (e->button() == Qt::LeftButton) {
    press_pos_ = e->position().toPoint();
    has_press_ = true;
    const QModelIndex idx = indexAt(press_pos_);
    press_row_ = idx.isValid() ? idx.row() : -1;
    // A plain press on a card of a multiple selection keeps the selection, so that the
    // drag can carry all of it; a release without drag then selects that card alone
    // (Qt's own handling of a press on a selected item when item dragging is on).
    keep_selection = idx.isValid() && selectionModel()->isSelected(idx) &&
                     !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) &&
                     selectionModel()->selectedIndexes().size() > 1;
    if (keep_selection)
      before = selectionModel()->selection();
  }
  // The base class may reduce the selection to the pressed card, so the copy saved above is put
  // back right after it.
  QListWidget::mousePressEvent(e);
  if (keep_selection)
    selectionModel()->select(before, QItemSelectionModel::ClearAndSelect);
}

// A press on empty space leaves press_row_ at -1 and goes on to the base class, which can then
// select by rubber band.
void PageList::mouseMoveEvent(QMouseEvent* e) {
  if (has_press_ && press_row_ >= 0 && (e->buttons() & Qt::LeftButton) && !dragging()) {
    // From a card the button drags pages, never selects a range: below the start distance
    // nothing happens (Qt's own rule for views with item dragging).
    if ((e->position().toPoint() - press_pos_).manhattanLength() >
        QApplication::startDragDistance())
      start_drag();
    return;
  }
  QListWidget::mouseMoveEvent(e);
}

void PageList::mouseReleaseEvent(QMouseEvent* e) {
  has_press_ = false;
  press_row_ = -1;
  QListWidget::mouseReleaseEvent(e);
}

void PageList::start_drag() {
  QListWidgetItem* pressed = item(press_row_);
  if (!pressed || page_id(pressed).isEmpty())
    return;
  if (!pressed->isSelected()) {
    clearSelection();
    pressed->setSelected(true);
  }
  QList<int> rows;
  for (int r = 0; r < count(); ++r)
    if (item(r)->isSelected() && !page_id(item(r)).isEmpty())
      rows.append(r);
  if (rows.isEmpty())
    return;

  former_rows_ = rows;
  dragged_.clear();
  for (int r : rows)
    dragged_.append(item(r));
  // Taken from the bottom up, so that the remaining row numbers stay right: with rows 1 and 3,
  // taking 1 first would shift the other to 2. takeItem() gives up ownership, so dragged_ alone
  // holds the items until finish_drag().
  for (auto it = rows.crbegin(); it != rows.crend(); ++it)
    takeItem(*it);

  placeholder_ = new QListWidgetItem();
  // Without flags the slot cannot be selected, and without a page id ids_in_order() skips it.
  placeholder_->setFlags(Qt::NoItemFlags);
  placeholder_->setIcon(QIcon(slot_picture(iconSize())));
  placeholder_->setSizeHint(dragged_.first()->sizeHint());
  // No card above the first dragged row was removed, so that row number still holds in the
  // shortened list.
  insertItem(rows.first(), placeholder_);

  auto* mime = new QMimeData();
  mime->setData(QString::fromLatin1(MIME_PAGES), QByteArray("1"));
  auto* drag = new QDrag(this);
  drag->setMimeData(mime);
  drag->setPixmap(drag_picture(dragged_.first()->icon(), dragged_.size()));
  drag->setHotSpot(QPoint(30, 30));
  // Reset before the drag runs, because exec() returns only when the drag is over and dropEvent()
  // sets this in the meantime.
  dropped_ = false;
  if (drag_runner_)
    drag_runner_(drag);
  else
    drag->exec(Qt::MoveAction);
  drag->deleteLater();
  // Does nothing if the drag was already finished while it ran, since placeholder_ is null by
  // then.
  finish_drag(dropped_);
  has_press_ = false;
  press_row_ = -1;
}

// Finds the card with the nearest centre and answers the row before or after it. With centres at x
// 100 and 300 in one row, a pointer at 180 is nearer the first and to its right, which gives row
// 1. The slot counts as a card here.
int PageList::drop_row_at(const QPoint& pos) const {
  int best = -1;
  qint64 best_d = std::numeric_limits<qint64>::max();
  QPoint best_centre;
  for (int r = 0; r < count(); ++r) {
    const QPoint centre = visualItemRect(item(r)).center();
    const qint64 dx = pos.x() - centre.x(), dy = pos.y() - centre.y();
    const qint64 d = dx * dx + dy * dy;
    if (d < best_d) {
      best_d = d;
      best = r;
      best_centre = centre;
    }
  }
  if (best < 0)
    return count();
  return best + (pos.x() > best_centre.x() ? 1 : 0);
}

// `r` is an insertion row counted with the slot still in place, so both p and p + 1 mean no move.
// Taking the slot out shifts what follows: from row 2 to r = 5 it is inserted at 4.
void PageList::move_placeholder(int r) {
  if (!placeholder_)
    return;
  const int p = row(placeholder_);
  if (r == p || r == p + 1)
    return;
  takeItem(p);
  insertItem(r > p ? r - 1 : r, placeholder_);
}

void PageList::finish_drag(bool commit) {
  if (!placeholder_)
    return;
  // Read before the slot is deleted, because a committed drop inserts the items from this row on.
  const int p = row(placeholder_);
  if (p >= 0)
    takeItem(p);
  delete placeholder_;
  placeholder_ = nullptr;

  if (commit) {
    for (int k = 0; k < dragged_.size(); ++k)
      insertItem(p + k, dragged_[k]);
  } else {
    // former_rows_ is ascending, so each insertion finds the cards above it already restored and
    // its old row number is right again.
    for (int k = 0; k < dragged_.size(); ++k)
      insertItem(former_rows_[k], dragged_[k]);
  }
  clearSelection();
  for (QListWidgetItem* it : dragged_)
    it->setSelected(true);
  if (!dragged_.isEmpty())
    setCurrentItem(dragged_.first(), QItemSelectionModel::NoUpdate);
  dragged_.clear();
  former_rows_.clear();
  setState(QAbstractItemView::NoState);

  if (commit) {
    dropped_ = true;
    // Realign once the drag's own event handling is over, not inside it.
    QTimer::singleShot(0, this, [this] { emit orderDropped(); });
  } else {
    // Sent last, when the cards are back in the list, because the receiver walks the rows to
    // update their icons.
    emit dragCancelled();
  }
}

void PageList::dragEnterEvent(QDragEnterEvent* e) {
  if (carries_pages(e->mimeData()) || e->mimeData()->hasUrls()) {
    e->setDropAction(carries_pages(e->mimeData()) ? Qt::MoveAction : e->proposedAction());
    e->accept();
  } else {
    e->ignore();
  }
}

void PageList::dragMoveEvent(QDragMoveEvent* e) {
  if (carries_pages(e->mimeData())) {
    const QPoint pos = e->position().toPoint();
    const int edge = 30;
    QScrollBar* sb = verticalScrollBar();
    if (pos.y() < edge)
      sb->setValue(sb->value() - 12);
    else if (pos.y() > viewport()->height() - edge)
      sb->setValue(sb->value() + 12);
    // Worked out after the scrolling above, since card positions move with the scroll bar.
    move_placeholder(drop_row_at(pos));
    e->setDropAction(Qt::MoveAction);
    e->accept();
  } else if (e->mimeData()->hasUrls()) {
    e->setDropAction(e->proposedAction());
    e->accept();
  } else {
    e->ignore();
  }
}

void PageList::dragLeaveEvent(QDragLeaveEvent* e) {
  // The placeholder stays where it was: coming back continues from there.
  e->accept();
}

void PageList::dropEvent(QDropEvent* e) {
  if (carries_pages(e->mimeData())) {
    // Only noted here; start_drag() passes it to finish_drag() once the drag has run. Without a
    // page drag under way in this list it stays false.
    dropped_ = dragging();
    e->setDropAction(Qt::MoveAction);
    e->accept();
    return;
  }
  if (e->mimeData()->hasUrls()) {
    QStringList paths;
    // URLs that are not local files are skipped, and if none is left no signal is sent.
    for (const QUrl& u : e->mimeData()->urls())
      if (u.isLocalFile())
        paths.append(u.toLocalFile());
    if (!paths.isEmpty())
      emit filesDropped(paths);
    e->setDropAction(e->proposedAction());
    e->accept();
    return;
  }
  e->ignore();
}
