// "Trova nel documento…" in the window: it shows the editor, and only with a document.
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

TEST(SearchInViews, FindShowsTheEditorOnlyWithADocument) {
  auto w = make_window();
  mwtest::controller<SearchController>(*w).action_find();
  EXPECT_EQ(w->current_view(), 0);
  QTemporaryDir dir;
  open_blank(*w, dir);
  mwtest::controller<SearchController>(*w).actions().find->trigger();
  EXPECT_EQ(w->current_view(), 1);
}
