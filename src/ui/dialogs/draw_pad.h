// The pad on which a signature is drawn with the mouse: 460 x 180 pixels, white, with a
// dashed guide line; strokes in dark blue ink.
//
// GUI thread.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPointF>
#include <QWidget>

class DrawPad : public QWidget {
  Q_OBJECT
public:
  static constexpr int PAD_WIDTH = 460;
  static constexpr int PAD_HEIGHT = 180;
  static constexpr double PEN_WIDTH = 2.6;
  static QColor pen_color() { return QColor(20, 20, 150); }

  explicit DrawPad(QWidget* parent = nullptr);

  // Removes every stroke and repaints.
  void clear();
  // The ink as a transparent PNG cropped to the points (grown by 4 pixels on each side) at
  // three times the pad's resolution; empty when nothing was drawn. A stroke of a single
  // point draws nothing but still counts for the crop.
  QByteArray to_png_bytes() const;

  const QList<QList<QPointF>>& strokes() const { return strokes_; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  QList<QList<QPointF>> strokes_;
  bool drawing_ = false; // the last stroke is the one being drawn
};
