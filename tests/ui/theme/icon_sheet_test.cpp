// Not a check: a contact sheet of every painted icon, for looking at them by eye. Disabled by
// default; run it with
//   QT_QPA_PLATFORM=offscreen build/morvena_ui_tests --gtest_also_run_disabled_tests
//     --gtest_filter='*IconSheet*'
// (one command line) and it writes /tmp/morvena-shots/icons-scuro.png and icons-chiaro.png:
// each kind at 22 and 20 pixels, enabled and disabled, on the toolbar background, and at 4x
// for the detail.
#include "ui/theme/theme.h"

#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

TEST(IconSheet, DISABLED_WritesPngs) {
  const QString out = QStringLiteral("/tmp/morvena-shots");
  QDir().mkpath(out);
  const QString before = theme::current_theme();
  for (const QString& t : theme::THEMES) {
    theme::set_theme(t);
    const QStringList kinds = theme::icon_kinds();
    const int cell_w = 150, cell_h = 110, cols = 8;
    const int rows = int((kinds.size() + cols - 1) / cols);
    QImage sheet(cols * cell_w, rows * cell_h, QImage::Format_ARGB32);
    sheet.fill(QColor(theme::role_color("bg_alt")));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    QFont f = p.font();
    f.setPixelSize(11);
    p.setFont(f);
    for (int i = 0; i < kinds.size(); ++i) {
      const int x = (i % cols) * cell_w, y = (i / cols) * cell_h;
      const QIcon ic = theme::icon(kinds[i], QColor(), 22);
      p.drawPixmap(x + 6, y + 6, ic.pixmap(QSize(22, 22), 1.0));
      p.drawPixmap(x + 6, y + 34, ic.pixmap(QSize(22, 22), 1.0, QIcon::Disabled));
      p.drawPixmap(x + 34, y + 6, theme::icon(kinds[i], QColor(), 20).pixmap(QSize(20, 20), 1.0));
      // 4x of the 22-pixel icon at device pixel ratio 1, without smoothing: the pixels a
      // standard screen shows.
      p.drawImage(QRect(x + 60, y + 4, 88, 88),
                  ic.pixmap(QSize(22, 22), 1.0).toImage().scaled(88, 88));
      p.setPen(QColor(theme::role_color("fg")));
      p.drawText(QRect(x + 2, y + cell_h - 16, cell_w - 4, 14), Qt::AlignLeft, kinds[i]);
    }
    p.end();
    EXPECT_TRUE(sheet.save(out + QStringLiteral("/icons-") + t + QStringLiteral(".png")));
  }
  theme::set_theme(before);
}
