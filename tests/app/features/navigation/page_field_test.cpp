// The status bar's page field: it follows the editor's page count without moving the editor.
#include "app/main_window_fixture.h"

#include <QSignalSpy>
#include <QSpinBox>
#include <gtest/gtest.h>

using namespace mwtest;

// Calls the navigation controller's on_page_changed directly and reads back the status bar's spin
// box and total label, while a spy attached beforehand shows that these updates emit no
// valueChanged.
TEST(NavigationPageField, PageNavigationTakesTheEditorsCountSilently) {
  auto w = make_window();
  QSignalSpy spy(mwtest::controller<NavigationController>(*w).bar().page_spin,
                 &QSpinBox::valueChanged);
  mwtest::controller<NavigationController>(*w).on_page_changed(3, 7);
  EXPECT_EQ(mwtest::controller<NavigationController>(*w).bar().page_spin->maximum(), 7);
  EXPECT_EQ(mwtest::controller<NavigationController>(*w).bar().page_spin->value(), 3);
  EXPECT_EQ(mwtest::controller<NavigationController>(*w).bar().page_total->text(), " di 7 ");
  EXPECT_EQ(spy.count(), 0);
  // A count of 0 still leaves a maximum of 1, not 0.
  mwtest::controller<NavigationController>(*w).on_page_changed(1, 0);
  EXPECT_EQ(mwtest::controller<NavigationController>(*w).bar().page_spin->maximum(), 1);
  // Without keyboard tracking, typing 12 does not report 1 first.
  EXPECT_FALSE(mwtest::controller<NavigationController>(*w).bar().page_spin->keyboardTracking());
}
