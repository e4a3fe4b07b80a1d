// The field veil: a translucent, clickable rectangle laid over one widget of the PDF's own
// form on the page shown in the editor. It is not an overlay: never saved, never exported,
// and it has no record form.
//
// GUI thread only.
#pragma once

#include <QColor>
#include <QGraphicsItem>
#include <QRectF>
#include <QVariantMap>

class PdfFieldVeil : public QGraphicsItem {
public:
  static inline const QColor VEIL{91, 155, 213, 38};
  static inline const QColor VEIL_HOVER{91, 155, 213, 78};
  static inline const QColor VEIL_READ_ONLY{140, 140, 150, 30};
  static inline const QColor EDGE{58, 122, 190};

  // `entry` is the widget entry (a form field entry whose "page" and "rect" are this
  // widget's, plus "scelta" for radio widgets); `rect` its rectangle in scene points.
  PdfFieldVeil(const QVariantMap& entry, const QRectF& rect);

  const QVariantMap& entry() const { return entry_; }
  QString name() const; // "" when the entry has none
  QString field_type() const; // "text" when the entry has none
  bool read_only() const;
  const QRectF& field_rect() const { return rect_; }
  bool focused() const { return focused_; }
  bool hovered() const { return hovered_; }
  void set_focused(bool on);

  QRectF boundingRect() const override; // the field grown by 2 points on every side
  void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

protected:
  void hoverEnterEvent(QGraphicsSceneHoverEvent*) override;
  void hoverLeaveEvent(QGraphicsSceneHoverEvent*) override;

private:
  QVariantMap entry_;
  QRectF rect_;
  bool hovered_ = false;
  bool focused_ = false;
};
