#include "ui/organizer/organizer_drag_support.h"

#include "ui/organizer/organizer.h"
#include "ui/organizer/organizer_test_access.h"
#include "ui/organizer/page_list.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPixmap>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace orgtest {

void install_runner(PageList* list, DragPlan* plan) {
  PageListTestAccess::set_drag_runner(*list, [list, plan](QDrag* drag) -> Qt::DropAction {
    ++plan->runs;
    if (plan->picture)
      *plan->picture = drag->pixmap();
    QWidget* vp = list->viewport();
    const QMimeData* md = drag->mimeData();
    bool first = true;
    QPoint last;
    for (const Where& w : plan->path) {
      last = w();
      if (first) {
        QDragEnterEvent enter(last, Qt::MoveAction, md, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &enter);
        first = false;
      }
      QDragMoveEvent move(last, Qt::MoveAction, md, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(vp, &move);
    }
    plan->order_during.clear();
    for (int r = 0; r < list->count(); ++r) {
      const QString id = PageList::page_id(list->item(r));
      plan->order_during.append(id.isEmpty() ? QStringLiteral("*") : id);
    }
    switch (plan->end) {
    case DragEnd::Drop: {
      QDropEvent drop(last, Qt::MoveAction, md, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(vp, &drop);
      return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    }
    case DragEnd::LeaveThenCancel: {
      QDragLeaveEvent leave;
      QApplication::sendEvent(vp, &leave);
      return Qt::IgnoreAction;
    }
    case DragEnd::Cancel:
      return Qt::IgnoreAction; // Esc: the platform ends the drag without a drop
    }
    return Qt::IgnoreAction;
  });
}

QPoint centre_of_row(PageList* list, int row) {
  return list->visualItemRect(list->item(row)).center();
}

QPoint beside(PageList* list, const QString& page_id, int dx) {
  for (int r = 0; r < list->count(); ++r)
    if (PageList::page_id(list->item(r)) == page_id)
      return centre_of_row(list, r) + QPoint(dx, 0);
  ADD_FAILURE() << "no card for " << page_id.toStdString();
  return {};
}

void drag_row(PageList* list, int row, Qt::KeyboardModifiers mods) {
  QWidget* vp = list->viewport();
  const QPoint start = centre_of_row(list, row);
  QTest::mousePress(vp, Qt::LeftButton, mods, start);
  const int d = QApplication::startDragDistance() + 4;
  QTest::mouseMove(vp, start + QPoint(d / 2, 0));
  QTest::mouseMove(vp, start + QPoint(d, d / 2));
  // The drag has ended inside that move (the runner finished it), as a real drag swallows the
  // button's release. QTest still counts the button as held, though, and would send every
  // later move of the process (other tests' hovers) as a drag: a release on a window of its
  // own ends that without reaching the list.
  QWidget sink;
  sink.resize(10, 10);
  sink.show();
  QTest::mouseRelease(&sink, Qt::LeftButton, mods, QPoint(5, 5));
}

} // namespace orgtest
