/*
 * Paints the page cards of the organizer and builds the small pictures used around them.
 * CardDelegate::paint reads everything from the model index: an empty id in the user role gives a
 * dashed slot, any other id a card with its thumbnail and label. The three free functions return
 * standalone pixmaps for a placeholder thumbnail, a slot and a drag in progress. Theme colours
 * come by role name through c(), while the slot and badge colours are fixed here.
 */
#include "ui/organizer/card_painting.h"

#include "ui/organizer/organizer.h"
#include "ui/organizer/organizer_colours.h"

#include <QAbstractItemView>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

const QColor SLOT_BLUE(QStringLiteral("#5b9bd5"));
const QColor BADGE_RED(QStringLiteral("#e5484d"));

QColor c(const char* role) { return organizer_colours::colour(QString::fromLatin1(role)); }

} // namespace

void CardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
  const QRectF card = QRectF(option.rect).adjusted(5, 5, -5, -5);
  const QString id = index.data(Qt::UserRole).toString();

  if (id.isEmpty()) {
    // The placeholder slot where the dragged pages will land.
    QPen pen(SLOT_BLUE, 2.0, Qt::DashLine);
    QColor fill = SLOT_BLUE;
    fill.setAlpha(30);
    painter->setPen(pen);
    painter->setBrush(fill);
    painter->drawRoundedRect(card, 10, 10);
    // This early exit needs its own restore to balance the save at the top.
    painter->restore();
    return;
  }

  const bool selected = option.state & QStyle::State_Selected;
  const bool hover = option.state & QStyle::State_MouseOver;
  QColor fill, border;
  double width;
  // Selection is tested before hover, so a selected card keeps its look under the pointer.
  if (selected) {
    fill = c("card_sel");
    border = c("card_border_sel");
    width = 2.0;
  } else if (hover) {
    fill = c("card_hover");
    border = c("card_border_hover");
    width = 1.4;
  } else {
    fill = c("card");
    border = c("card_border");
    width = 1.0;
  }
  painter->setPen(QPen(border, width));
  painter->setBrush(fill);
  painter->drawRoundedRect(card, 10, 10);

  // The thumbnail area starts 6 inside the card and ends LABEL_H + 4 above its bottom, which
  // leaves a gap of 4 over the label band.
  const QRectF area(card.left() + 6, card.top() + 6, card.width() - 12,
                    card.height() - LABEL_H - 10);
  const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
  if (!icon.isNull() && area.height() > 8) {
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // Without an item view as the option's widget, the base thumbnail size stands in for the
    // view's icon size.
    const QSize want = view ? view->iconSize() : QSize(BASE_THUMB_W, thumb_h_for(BASE_THUMB_W));
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap pm = icon.pixmap(want, dpr);
    if (!pm.isNull()) {
      // Pixmap sizes count device pixels, so dividing by the ratio gives layout units: 300 pixels
      // at ratio 2 are 150 wide.
      const qreal w = pm.width() / pm.devicePixelRatio();
      const qreal h = pm.height() / pm.devicePixelRatio();
      // The cap of 1.0 means a small thumbnail is centred but never enlarged. A 200 by 100 picture
      // in a 100 by 80 area has ratios 0.5 and 0.8, so it is drawn at 100 by 50.
      const qreal s = std::min({area.width() / w, area.height() / h, 1.0});
      const QSizeF sz(w * s, h * s);
      const QRectF target(area.center().x() - sz.width() / 2, area.center().y() - sz.height() / 2,
                          sz.width(), sz.height());
      painter->drawPixmap(target, pm, QRectF(pm.rect()));
      // A hairline edge, so that a white page stays visible on a light card.
      painter->setPen(QPen(c("thumb_border"), 1));
      painter->setBrush(Qt::NoBrush);
      painter->drawRect(target.adjusted(-0.5, -0.5, 0.5, 0.5));
    }
  }

  QFont f(QStringLiteral("Segoe UI"), 11);
  f.setBold(true);
  painter->setFont(f);
  painter->setPen(selected ? c("card_num_sel") : c("card_num"));
  const QRectF band(card.left(), card.bottom() - LABEL_H, card.width(), LABEL_H - 4);
  painter->drawText(band, Qt::AlignCenter, index.data(Qt::DisplayRole).toString());
  painter->restore();
}

QPixmap thumb_placeholder_picture(int thumb_w, int thumb_h) {
  // A pixmap with a zero side is null and cannot be painted on, hence at least 1 by 1.
  QPixmap pm(std::max(1, thumb_w), std::max(1, thumb_h));
  pm.fill(c("thumb_bg"));
  QPainter p(&pm);
  p.setPen(QPen(c("thumb_border"), 1));
  p.setBrush(Qt::NoBrush);
  // A 1-pixel outline reaches one pixel past the given width and height, so both are reduced to
  // keep the right and bottom edges inside.
  p.drawRect(0, 0, pm.width() - 1, pm.height() - 1);
  return pm;
}

QPixmap slot_picture(QSize size) {
  QPixmap pm(size.expandedTo(QSize(1, 1)));
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(SLOT_BLUE, 2.0, Qt::DashLine));
  p.setBrush(Qt::NoBrush);
  // The inset of 3 keeps the 2-wide dashed stroke, half of which lies outside the path, within the
  // pixmap.
  p.drawRoundedRect(QRectF(pm.rect()).adjusted(3, 3, -3, -3), 8, 8);
  return pm;
}

QPixmap drag_picture(const QIcon& icon, int count) {
  // The icon may return a picture smaller than 90 by 120, so the code below measures the pixmap
  // instead of assuming that size.
  QPixmap base = icon.pixmap(QSize(90, 120), 1.0);
  if (base.isNull()) {
    base = QPixmap(90, 120);
    base.fill(c("thumb_bg"));
  }
  // Paint on an ARGB copy: the thumbnail itself may be an opaque RGB picture.
  QPixmap pm(base.size());
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.drawPixmap(0, 0, base);
  if (count > 1) {
    // The whole disc inside the picture, the count centred on it: a disc centred 4 pixels
    // below the top lost its upper third to the picture's edge, and a count aligned to the
    // corner sat on the disc's right rim.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(BADGE_RED);
    // With a 90-wide picture the centre is (74, 12), so the disc of radius 11 spans 63 to 85
    // across and 1 to 23 down.
    const QPointF centre(pm.width() - 16, 12);
    p.drawEllipse(centre, 11, 11);
    QFont f(QStringLiteral("Segoe UI"), 9);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(centre.x() - 11, centre.y() - 11, 22, 22), Qt::AlignCenter,
               QString::number(count));
  }
  p.end();
  return pm;
}
