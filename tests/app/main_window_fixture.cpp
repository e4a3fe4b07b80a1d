/*
 * Builds the windows and documents that the main-window tests start from. Each window is made
 * right after the settings store is rewritten, so no test sees what an earlier one stored.
 * Documents are generated in a temporary directory and reach the window either straight through
 * its model or through the lifecycle controller. The directory must outlive the use of the files
 * in it.
 */
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"

#include "core/signing/pades_sign.h"
#include "support/pdf_fixtures.h"
#include "support/test_identities.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

namespace mwtest {

void reset_settings(const QVariantMap& values) {
  QSettings s(QStringLiteral("Morvena"), QStringLiteral("Morvena"));
  s.clear();
  s.setValue(QStringLiteral("lingua"), QStringLiteral("it")); // tests read the Italian texts
  // Applied after the defaults, so a caller that passes "lingua" replaces the Italian set above.
  for (auto it = values.cbegin(); it != values.cend(); ++it)
    s.setValue(it.key(), it.value());
  s.sync();
}

std::unique_ptr<MainWindow> make_window(const QVariantMap& values) {
  reset_settings(values);
  return std::make_unique<MainWindow>();
}

// The title is refreshed by hand because the model is filled directly. 612 x 792 points is a
// Letter page.
QString open_blank(MainWindow& w, const QTemporaryDir& dir, const QString& name, int pages) {
  const QString path = dir.filePath(name);
  fixtures::write_file(path, fixtures::blank_pdf(612, 792, pages));
  peek(w).document().open_pdf(path);
  peek(w).update_title();
  return path;
}

std::unique_ptr<MainWindow> window_with_signed_document(const QTemporaryDir& dir, int pages) {
  const fixtures::TestIdentity id = fixtures::self_signed_identity(dir.path());
  if (id.p12.isEmpty())
    return nullptr;
  const QString path = dir.filePath("firmato.pdf");
  fixtures::write_file(path, sign_pdf(fixtures::blank_pdf(612, 792, pages),
                                      fixtures::read_file(id.p12), id.password));
  auto w = make_window();
  // Unlike open_blank, this takes the lifecycle controller's own way of opening a file.
  controller<LifecycleController>(*w).open_path(path);
  return w;
}

Shown::Shown(int pages) {
  open_blank(*w, dir, "doc.pdf", pages);
  w->show();
  // EXPECT and not ASSERT: a fatal assertion returns from the function, which a constructor does
  // not allow.
  EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  w->show_view(1);
  ed = peek(*w).editor();
}

QStringList page_sizes(MainWindow& w) {
  QStringList out;
  for (const PageModel& p : peek(w).document().pages())
    out << QString("%1x%2").arg(p.width).arg(p.height);
  return out;
}

QMenu* menu_titled(MainWindow& w, const QString& title) {
  for (QAction* a : w.menuBar()->actions())
    if (a->menu() && a->menu()->title() == title)
      return a->menu();
  return nullptr;
}

QStringList entries(const QMenu* m) {
  QStringList out;
  for (QAction* a : m->actions()) {
    if (a->isSeparator())
      out << QStringLiteral("—");
    else if (a->menu())
      out << QStringLiteral("[sub]") + a->menu()->title();
    else
      out << a->text();
  }
  return out;
}

} // namespace mwtest
