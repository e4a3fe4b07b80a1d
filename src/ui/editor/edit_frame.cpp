/*
 * An event filter on the field drives the frame's geometry, and painting only traces the widget's
 * own edge.
 */
#include "ui/editor/edit_frame.h"

#include <QEvent>
#include <QPainter>

EditFrame::EditFrame(QWidget* parent, QWidget* field, std::function<QRect()> area)
    : QWidget(parent), field_(field), area_(std::move(area)) {
  setObjectName(QStringLiteral("inline_text_frame"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  field->installEventFilter(this);
  // The frame is the parent's child, not the field's, so it would otherwise outlive the field.
  connect(field, &QObject::destroyed, this, &QObject::deleteLater);
  follow();
}

QColor EditFrame::colour() { return QColor(0x3d, 0x7b, 0xd9); }

void EditFrame::follow() {
  if (!field_ || !field_->isVisible()) {
    hide();
    return;
  }
  // Both rectangles must be in the parent's coordinates; without a callback the null one adds
  // nothing, so a field 100 pixels wide gets a frame of 106.
  const QRect area = (area_ ? area_() : QRect()).united(field_->geometry());
  setGeometry(area.adjusted(-MARGIN, -MARGIN, MARGIN, MARGIN));
  show();
  stackUnder(field_);
}

bool EditFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                            event->type() == QEvent::Show || event->type() == QEvent::Hide))
    follow();
  return QWidget::eventFilter(watched, event);
}

void EditFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, false);
  QPen pen(colour());
  pen.setWidth(1);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // A one-pixel pen puts the right and bottom edges one pixel beyond the rectangle; unshrunk, they
  // would be clipped.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}
