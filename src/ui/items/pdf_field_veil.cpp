/*
 * Draws a tinted, outlined rectangle over a form field and reacts to the pointer and to focus. The
 * entry map supplies the name, type and read-only state on demand, and the constructor turns them
 * into a tooltip once. Hover events and set_focused only change two flags and ask for a repaint;
 * paint derives the look from them.
 */
#include "ui/items/pdf_field_veil.h"

#include "core/i18n/i18n.h"

#include <QPainter>
#include <QPen>

namespace {
constexpr double Z_VEIL = 45;
}

PdfFieldVeil::PdfFieldVeil(const QVariantMap& entry, const QRectF& rect)
    : entry_(entry), rect_(rect) {
  setZValue(Z_VEIL);
  setAcceptHoverEvents(true);
  setFlag(QGraphicsItem::ItemIsSelectable, false);
  const QString n = name();
  QString tip;
  // Read-only is tested first, so a locked checkbox or radio does not invite a click.
  if (read_only())
    tip = ::tr("Campo «{}» — sola lettura");
  else if (field_type() == QLatin1String("checkbox"))
    tip = ::tr("Campo «{}» — clicca per spuntare");
  else if (field_type() == QLatin1String("radio"))
    tip = ::tr("Campo «{}» — clicca per scegliere");
  else if (field_type() == QLatin1String("choice"))
    tip = ::tr("Campo «{}» — clicca per scegliere dall'elenco");
  else
    tip = ::tr("Campo «{}» — clicca e scrivi");
  setToolTip(fill(tip, {n}));
}

QString PdfFieldVeil::name() const { return entry_.value(QStringLiteral("name")).toString(); }

QString PdfFieldVeil::field_type() const {
  return entry_.value(QStringLiteral("type"), QStringLiteral("text")).toString();
}

bool PdfFieldVeil::read_only() const { return entry_.value(QStringLiteral("readonly")).toBool(); }

void PdfFieldVeil::set_focused(bool on) {
  if (focused_ == on)
    return;
  focused_ = on;
  update();
}

// The margin leaves room for the outline, which straddles the edge of the field. It is the same in
// every state, so hover and focus changes need only update() and no geometry notice.
QRectF PdfFieldVeil::boundingRect() const { return rect_.adjusted(-2, -2, 2, 2); }

void PdfFieldVeil::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  painter->setRenderHint(QPainter::Antialiasing);
  if (read_only()) {
    // A read-only field returns here, with no outline and no hover or focus look.
    painter->fillRect(rect_, VEIL_READ_ONLY);
    return;
  }
  painter->fillRect(rect_, hovered_ || focused_ ? VEIL_HOVER : VEIL);
  QPen pen(EDGE, focused_ ? 1.8 : hovered_ ? 1.4 : 1.0);
  // A cosmetic pen keeps its width on screen at any zoom of the view.
  pen.setCosmetic(true);
  if (!hovered_ && !focused_)
    pen.setStyle(Qt::DashLine);
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  painter->drawRect(rect_);
}

void PdfFieldVeil::hoverEnterEvent(QGraphicsSceneHoverEvent*) {
  hovered_ = true;
  update();
}

void PdfFieldVeil::hoverLeaveEvent(QGraphicsSceneHoverEvent*) {
  hovered_ = false;
  update();
}
