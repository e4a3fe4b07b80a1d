// A real editor on a real document model, with the real render service, an undo stack and
// an asset map, shown offscreen. The view is aligned top-left so that scene points map to
// whole pixels at zoom 1 (scene x = pixel x − 20 with the page margin).
#pragma once

#include "core/document/document.h"
#include "core/render/render_service.h"
#include "support/pdf_fixtures.h"
#include "ui/editor/editor.h"
#include "ui/items/items.h"

#include <QApplication>
#include <QGraphicsPixmapItem>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>
#include <functional>
#include <gtest/gtest.h>

namespace edtest {

// Waits for `pred`, processing events, at most `ms` milliseconds.
inline bool wait_for(const std::function<bool()>& pred, int ms = 10000) {
  return QTest::qWaitFor(pred, ms);
}

struct Ed {
  PdfDocument doc;
  RenderService render;
  QUndoStack stack;
  AssetMap assets;
  EditorWidget view{&doc, &render, &stack, &assets};
  QSignalSpy modified{&view, &EditorWidget::documentModified};
  QSignalSpy status{&view, &EditorWidget::statusMessage};
  QSignalSpy pages_spy{&view, &EditorWidget::pageChanged};

  // `pdf` defaults to `pages` blank pages of 300 × 400 points.
  explicit Ed(int pages = 3, QByteArray pdf = {}, QSize size = QSize(700, 600)) {
    doc.open_bytes(pdf.isEmpty() ? fixtures::blank_pdf(300, 400, pages) : pdf);
    view.set_device_pixel_ratio_override(1.0);
    view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view.setFrameShape(QFrame::NoFrame);
    view.resize(size);
    view.show();
    QApplication::setActiveWindow(&view);
    view.setFocus();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Keyboard focus of scene items needs an active scene, whatever the platform's window
    // activation does offscreen.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(view.scene(), &activate);
    view.open_page(doc.pages().first().id);
  }

  QString id(int index) const { return doc.page(index).id; }
  QWidget* vp() { return view.viewport(); }
  QPoint at(QPointF scene_point) const { return view.mapFromScene(scene_point); }
  void click(QPointF p, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseClick(vp(), Qt::LeftButton, mods, at(p));
  }
  void press(QPointF p) { QTest::mousePress(vp(), Qt::LeftButton, {}, at(p)); }
  void move(QPointF p) { QTest::mouseMove(vp(), at(p)); }
  void release(QPointF p) { QTest::mouseRelease(vp(), Qt::LeftButton, {}, at(p)); }
  // Press, the given intermediate points, release at the last one.
  void drag(const QList<QPointF>& points) {
    press(points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
      move(points.at(i));
    release(points.last());
  }
  void key(Qt::Key k, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(&view, k, mods); }
  QList<QGraphicsObject*> items() const { return view.items_of(view.current_page_id()); }
  QString last_status() const {
    return status.isEmpty() ? QString() : status.last().first().toString();
  }
  // Picks a tool and clicks once at `p`; returns the item it added (or nullptr).
  QGraphicsObject* place(const QString& tool, QPointF p) {
    view.set_tool(tool);
    const qsizetype before = items().size();
    click(p);
    return items().size() > before ? items().last() : nullptr;
  }
};

} // namespace edtest
