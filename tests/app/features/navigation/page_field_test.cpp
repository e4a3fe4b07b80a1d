// The status bar's page field: it follows the editor's page count without moving the editor.
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "app/window_geometry.h"
#include "core/signing/pades_sign.h"
#include "support/gui/gui_helpers.h"
#include "support/pdf_fixtures.h"
#include "support/test_identities.h"
#include "ui/editor/editor.h"
#include "ui/organizer/organizer.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QUndoStack>
#include <QUrl>
#include <gtest/gtest.h>

using namespace mwtest;

namespace {
struct Counter : QUndoCommand {
  int* value;
  explicit Counter(int* v) : value(v) {}
  void redo() override { ++*value; }
  void undo() override { --*value; }
};
} // namespace

TEST(NavigationPageField, PageNavigationTakesTheEditorsCountSilently) {
  auto w = make_window();
  QSignalSpy spy(mwtest::controller<NavigationController>(*w).bar().page_spin,
                 &QSpinBox::valueChanged);
  mwtest::controller<NavigationController>(*w).on_page_changed(3, 7);
  EXPECT_EQ(mwtest::controller<NavigationController>(*w).bar().page_spin->maximum(), 7);
  EXPECT_EQ(mwtest::controller<NavigationController>(*w).bar().page_spin->value(), 3);
  EXPECT_EQ(mwtest::controller<NavigationController>(*w).bar().page_total->text(), " di 7 ");
  EXPECT_EQ(spy.count(), 0);
  mwtest::controller<NavigationController>(*w).on_page_changed(1, 0);
  EXPECT_EQ(mwtest::controller<NavigationController>(*w).bar().page_spin->maximum(), 1);
  EXPECT_FALSE(mwtest::controller<NavigationController>(*w).bar().page_spin->keyboardTracking());
}
