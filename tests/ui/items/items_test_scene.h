// A scene with the overlay hooks behind a real undo stack, shown in an offscreen view whose
// viewport maps one scene point to one pixel from the top-left corner.
#pragma once

#include "ui/items/overlay_host.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QTest>
#include <QUndoStack>
#include <memory>

namespace itemtest {

class HostScene : public QGraphicsScene, public OverlayHost {
public:
  QUndoStack stack;
  int dirty = 0;
  void push_undo(std::unique_ptr<QUndoCommand> command) override { stack.push(command.release()); }
  void mark_dirty() override { ++dirty; }
};

struct ShownScene {
  HostScene scene;
  QGraphicsView view;

  ShownScene() {
    scene.setSceneRect(0, 0, 400, 300);
    view.setScene(&scene);
    view.setFrameShape(QFrame::NoFrame);
    view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(400, 300);
    view.show();
    QApplication::setActiveWindow(&view);
    view.setFocus();
    (void)QTest::qWaitForWindowExposed(&view);
    // Keyboard focus of scene items needs an active scene, whatever the platform's window
    // activation does offscreen.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&scene, &activate);
  }

  QPoint at(QPointF scene_point) const { return view.mapFromScene(scene_point); }
  QWidget* vp() { return view.viewport(); }

  void press(QPointF p) { QTest::mousePress(vp(), Qt::LeftButton, {}, at(p)); }
  void move(QPointF p) { QTest::mouseMove(vp(), at(p)); }
  void release(QPointF p) { QTest::mouseRelease(vp(), Qt::LeftButton, {}, at(p)); }
  void drag(QPointF from, QPointF to) {
    press(from);
    move(QPointF((from.x() + to.x()) / 2, (from.y() + to.y()) / 2));
    move(to);
    release(to);
  }
};

} // namespace itemtest
