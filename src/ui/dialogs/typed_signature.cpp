/*
 * Offers script fonts and inks for a typed signature and renders a name with them into a
 * transparent PNG held in memory.
 */
#include "ui/dialogs/typed_signature.h"

#include <QBuffer>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

// The order matters: the first family is also the fallback of available_script_fonts().
const QStringList& SCRIPT_FONTS() {
  static const QStringList fonts{
      QStringLiteral("Segoe Script"),       QStringLiteral("Edwardian Script ITC"),
      QStringLiteral("Monotype Corsiva"),   QStringLiteral("French Script MT"),
      QStringLiteral("Lucida Handwriting"), QStringLiteral("Freestyle Script"),
      QStringLiteral("Brush Script MT"),    QStringLiteral("Mistral"),
      QStringLiteral("Gabriola"),           QStringLiteral("Ink Free"),
      QStringLiteral("Segoe Print")};
  return fonts;
}

// Never answers an empty list, so a combo box filled from it has a choice. Matching ignores case,
// but the spelling of SCRIPT_FONTS() is returned.
QStringList available_script_fonts() {
  const QStringList installed = QFontDatabase::families();
  QStringList out;
  for (const QString& f : SCRIPT_FONTS())
    if (installed.contains(f, Qt::CaseInsensitive))
      out.append(f);
  if (out.isEmpty())
    out.append(SCRIPT_FONTS().first());
  return out;
}

const QList<std::pair<QString, QColor>>& SIGNATURE_INKS() {
  static const QList<std::pair<QString, QColor>> inks{
      {QStringLiteral("Blu inchiostro"), QColor(20, 20, 150)},
      {QStringLiteral("Nero"), QColor(10, 10, 10)}};
  return inks;
}

QByteArray typed_signature_png(const QString& name, const QString& family, const QColor& ink) {
  const QString text = name.trimmed();
  if (text.isEmpty())
    return {};
  QFont font(family);
  font.setPixelSize(150);
  // The rectangle is relative to the pen position on the baseline, so its top is normally
  // negative.
  const QRect r = QFontMetrics(font).boundingRect(text);

  QImage img(r.width() + 80, r.height() + 80, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(ink);
    // Moves the rectangle's corner to (40, 40). For a rectangle at (3, -110) sized 400 by 140 the
    // image is 480 by 220 and the pen stands at (37, 150). The painter ends with this block,
    // before the image is saved.
    p.drawText(QPoint(40 - r.x(), 40 - r.y()), text);
  }
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return out;
}
