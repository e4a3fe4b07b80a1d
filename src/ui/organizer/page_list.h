// The organizer's grid: an icon-mode list of page cards with its own drag of pages. The
// dragged cards leave the grid while a dashed placeholder slot follows the pointer; a drop
// puts them at the slot, a cancel puts each back at its former row.
//
// GUI thread only. Items hold the page id in Qt::UserRole; the placeholder slot has none.
#pragma once

#include <QList>
#include <QListWidget>
#include <QPoint>
#include <functional>

class QDrag;

class PageList : public QListWidget {
  Q_OBJECT
public:
  explicit PageList(QWidget* parent = nullptr);

  bool dragging() const { return placeholder_ != nullptr; }
  QListWidgetItem* placeholder() const { return placeholder_; }
  // Ends a drag under way without committing (a rebuild does this). No-op when idle.
  void cancel_drag() { finish_drag(false); }
  // Page id of an item; empty for the placeholder slot.
  static QString page_id(const QListWidgetItem* item);
  // Page ids in grid order, placeholder excluded.
  QStringList ids_in_order() const;
  // The drop row for a pointer position in viewport coordinates.
  int drop_row_at(const QPoint& pos) const;

signals:
  void orderDropped();
  void zoomStep(int step);
  void filesDropped(const QStringList& paths);
  // A drag ended without a drop and every card is back at its former row.
  void dragCancelled();

protected:
  // Page Up and Page Down belong to the grid while it has the focus, ahead of any window
  // shortcut on those keys (the editor's page navigation).
  bool event(QEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dragLeaveEvent(QDragLeaveEvent* e) override;
  void dropEvent(QDropEvent* e) override;

private:
  friend struct PageListTestAccess;

  void start_drag();
  void move_placeholder(int row);
  void finish_drag(bool commit);

  // Runs a drag to its end and returns its action. Empty: QDrag::exec with a move. Tests
  // and the benchmark install a runner that plays the platform's part (enter, move, drop or
  // cancel).
  std::function<Qt::DropAction(QDrag*)> drag_runner_;
  QPoint press_pos_;
  int press_row_ = -1;
  bool has_press_ = false;
  QListWidgetItem* placeholder_ = nullptr;
  QList<QListWidgetItem*> dragged_;
  QList<int> former_rows_;
  bool dropped_ = false;
};
