// Where the main window opens: the first start fits the screen, a stored geometry comes back
// onto a screen that exists.
#include "app/main_window_fixture.h"
#include "app/window_geometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <gtest/gtest.h>

using namespace mwtest;

namespace {
// Whether `client` with the frame allowance lies within `screen`.
bool fits(const QRect& client, const QRect& screen) {
  return screen.contains(client.marginsAdded(WINDOW_FRAME_ALLOWANCE));
}
} // namespace

TEST(WindowGeometry, FirstStartFitsTheAvailableScreen) {
  struct Case {
    QRect available;
    QSize expected;
  };
  const QList<Case> cases = {
      {QRect(0, 0, 1920, 1040), QSize(1280, 860)},   // room to spare: the preferred size
      {QRect(0, 0, 1280, 760), QSize(1264, 720)},    // 1280 x 800 with a task bar
      {QRect(1920, 0, 1024, 728), QSize(1008, 688)}, // a second, smaller screen
      {QRect(0, 0, 800, 600), QSize(784, 560)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.available.width());
    const QRect r = first_start_geometry(c.available);
    EXPECT_EQ(r.size(), c.expected);
    EXPECT_TRUE(fits(r, c.available));
  }
  // Centred when there is room.
  const QRect big = first_start_geometry(QRect(0, 0, 1920, 1040));
  EXPECT_NEAR(big.center().x(), 960, 8);
}

TEST(WindowGeometry, StoredGeometryIsBroughtOntoAVisibleScreen) {
  const QRect left(0, 0, 1920, 1040), right(1920, 0, 1280, 760);
  const QList<QRect> both = {left, right};
  struct Case {
    const char* what;
    QRect stored;
    QList<QRect> screens;
    QRect expected_screen;
  };
  const QList<Case> cases = {
      {"fits already", QRect(100, 100, 900, 700), both, left},
      {"on a screen since removed", QRect(3500, 200, 900, 700), {left}, left},
      {"larger than its screen", QRect(1930, 40, 1600, 1000), both, right},
      {"half off the bottom", QRect(300, 800, 900, 700), both, left},
      {"above every screen", QRect(300, -2000, 900, 700), both, left},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QRect r = clamp_to_screens(c.stored, c.screens, left);
    EXPECT_TRUE(fits(r, c.expected_screen))
        << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
  }
  EXPECT_EQ(clamp_to_screens(QRect(100, 100, 900, 700), both, left), QRect(100, 100, 900, 700));
  EXPECT_EQ(clamp_to_screens(QRect(3500, 200, 900, 700), {left}, left).size(), QSize(900, 700));
}

TEST(WindowGeometry, TheWindowOpensWithinItsScreen) {
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  auto first = make_window();
  EXPECT_TRUE(fits(first->geometry(), available));
  EXPECT_EQ(first->size(), first_start_geometry(available).size());

  // A geometry stored on a larger screen placed elsewhere comes back whole on this one.
  first->setGeometry(available.right() + 400, available.bottom() + 300, available.width() + 500,
                     available.height() + 400);
  const QByteArray stored = first->saveGeometry();
  first.reset();
  auto again = make_window({{"geometry", stored}});
  EXPECT_TRUE(fits(again->geometry(), available));
}
