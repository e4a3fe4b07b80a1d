// The controls of dialogs as the theme draws them: a ticked box shows a tick, dialog buttons
// carry no stock icons, keyboard focus shows, and one accent marks default buttons and focus.
#include "ui/theme/theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// The application styled and sheeted as the window does it, in the dark theme.
struct Styled {
  QString sheet = qApp->styleSheet();
  Styled() {
    theme::apply_style(qApp);
    theme::set_theme("scuro");
    qApp->setStyleSheet(theme::qss());
  }
  ~Styled() { qApp->setStyleSheet(sheet); }
};

bool near(const QColor& a, const QColor& b, int tolerance = 40) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
             std::abs(a.blue() - b.blue()) <=
         tolerance;
}

// Pixels of `img` inside `r` close to `c`.
int count_near(const QImage& img, const QRect& r, const QColor& c) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (near(img.pixelColor(x, y), c))
        ++n;
  return n;
}

QRect indicator_rect(QCheckBox& box) {
  QStyleOptionButton opt;
  opt.initFrom(&box);
  return box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, &box);
}

} // namespace

TEST(ThemeControls, ATickedBoxShowsAWhiteTickOnTheAccent) {
  Styled styled;
  QCheckBox box("Consenti stampa");
  box.resize(box.sizeHint());
  const QRect r = indicator_rect(box);
  ASSERT_GE(r.width(), 14);
  box.setChecked(false);
  const QImage off = box.grab().toImage();
  box.setChecked(true);
  const QImage on = box.grab().toImage();
  const QColor accent(theme::role_color("accent"));
  EXPECT_EQ(count_near(off, r, Qt::white), 0);
  EXPECT_EQ(count_near(off, r, accent), 0);
  EXPECT_GT(count_near(on, r, accent), r.width() * r.height() / 3); // the filled square
  EXPECT_GT(count_near(on, r, Qt::white), 8);                       // the tick on it
}

TEST(ThemeControls, DialogButtonsHaveNoStockIconsAndDefaultIsTheAccent) {
  Styled styled;
  QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                           QDialogButtonBox::Close);
  for (QAbstractButton* b : buttons.buttons())
    EXPECT_TRUE(b->icon().isNull()) << b->text().toStdString();
  // Default buttons, focus borders and selections share the accent's blue.
  const QString sheet = theme::qss();
  EXPECT_TRUE(sheet.contains("QPushButton:default { background: " + theme::role_color("accent")));
  EXPECT_EQ(QColor(theme::role_color("accent")).hue() / 20,
            QColor(theme::role_color("select")).hue() / 20);
  EXPECT_EQ(QColor(theme::role_color("accent")).hue() / 20,
            QColor(theme::role_color("border_focus")).hue() / 20);
}

TEST(ThemeControls, KeyboardFocusShowsOnButtons) {
  Styled styled;
  QDialog dialog;
  auto* layout = new QVBoxLayout(&dialog);
  auto* first = new QPushButton("Primo", &dialog);
  auto* second = new QPushButton("Secondo", &dialog);
  first->setAutoDefault(false);
  second->setAutoDefault(false);
  layout->addWidget(first);
  layout->addWidget(second);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  first->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  ASSERT_TRUE(first->hasFocus());
  const QImage focused = first->grab().toImage();
  second->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  const QImage plain = first->grab().toImage();
  const QColor accent(theme::role_color("accent"));
  const QRect left_edge(0, 4, 3, first->height() - 8);
  EXPECT_GT(count_near(focused, left_edge, accent), first->height() / 2);
  EXPECT_EQ(count_near(plain, left_edge, accent), 0);
}
