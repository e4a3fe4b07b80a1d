// The application icon, painted from the drawing of assets/morvena.svg (the desktop entry's
// icon): Qt reads no SVG without its SVG module, which the build does not need otherwise.
#include "ui/theme/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace theme {

namespace {

// The drawing on its 256-unit grid, in the order of the SVG's shapes.
void paint_app_icon(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x3b, 0x78, 0xc4));
  p.drawRoundedRect(QRectF(16, 16, 224, 224), 48, 48);

  QPainterPath page;
  page.moveTo(72, 44);
  page.lineTo(158, 44);
  page.lineTo(192, 78);
  page.lineTo(192, 212);
  page.lineTo(72, 212);
  page.closeSubpath();
  p.setBrush(Qt::white);
  p.drawPath(page);

  QPainterPath fold;
  fold.moveTo(158, 44);
  fold.lineTo(158, 78);
  fold.lineTo(192, 78);
  fold.closeSubpath();
  p.setBrush(QColor(0xc6, 0xd8, 0xef));
  p.drawPath(fold);

  const QColor line(0x9d, 0xb3, 0xd1);
  p.setBrush(line);
  p.drawRoundedRect(QRectF(92, 100, 80, 10), 5, 5);
  QColor marker(0xff, 0xd5, 0x4a);
  marker.setAlphaF(0.85);
  p.setBrush(marker);
  p.drawRoundedRect(QRectF(86, 122, 92, 22), 4, 4);
  p.setBrush(line);
  p.drawRoundedRect(QRectF(92, 128, 74, 10), 5, 5);
  p.drawRoundedRect(QRectF(92, 156, 80, 10), 5, 5);
  p.drawRoundedRect(QRectF(92, 178, 50, 10), 5, 5);
}

} // namespace

QIcon app_icon() {
  QIcon icon;
  for (int px : {16, 24, 32, 48, 64, 128, 256}) {
    QPixmap pm(px, px);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(px / 256.0, px / 256.0);
    paint_app_icon(p);
    p.end();
    icon.addPixmap(pm);
  }
  return icon;
}

} // namespace theme
