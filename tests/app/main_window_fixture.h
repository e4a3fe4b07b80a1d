// A main window on clean settings for the main-window tests, with helpers to open a small
// document in its model and to read the texts of a menu.
#pragma once

#include "app/features/compare/compare_controller.h"
#include "app/features/decorations/decorations_controller.h"
#include "app/features/editing/editing_controller.h"
#include "app/features/file_tools/file_tools_controller.h"
#include "app/features/forms/forms_controller.h"
#include "app/features/help/help_controller.h"
#include "app/features/lifecycle/lifecycle_controller.h"
#include "app/features/navigation/navigation_controller.h"
#include "app/features/ocr/ocr_controller.h"
#include "app/features/pages/pages_controller.h"
#include "app/features/printing/printing_controller.h"
#include "app/features/recovery/recovery_controller.h"
#include "app/features/search/search_controller.h"
#include "app/features/signing/signing_controller.h"
#include "app/features/updates/updates_controller.h"
#include "app/features/sidebar/sidebar_controller.h"
#include "app/main_window.h"

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class EditorWidget;
class QMenu;

namespace mwtest {

// Empties the application's settings store, then applies `values` before the window exists.
void reset_settings(const QVariantMap& values = {});
// A new window on settings reset with `values`.
std::unique_ptr<MainWindow> make_window(const QVariantMap& values = {});
// Writes a blank PDF of `pages` pages named `name` into `dir` and opens it in the window's
// model (the document lifecycle is not built: only the model is filled).
QString open_blank(MainWindow& w, const QTemporaryDir& dir, const QString& name = "doc.pdf",
                   int pages = 2);
// A window with a freshly signed document of `pages` pages open (written into `dir`), or nullptr
// when the openssl program that makes the test identity is missing.
std::unique_ptr<MainWindow> window_with_signed_document(const QTemporaryDir& dir, int pages);
// A shown window with a blank document of `pages` pages open in the editor.
struct Shown {
  std::unique_ptr<MainWindow> w = make_window();
  QTemporaryDir dir;
  EditorWidget* ed = nullptr;
  explicit Shown(int pages = 3);
};
// The page sizes of the window's document in order, as "WxH".
QStringList page_sizes(MainWindow& w);
// The window's controller of type T.
template <class T> T& controller(MainWindow& w) { return w.controller<T>(); }
// The top-level menu of the window with this title ("&File"...), or nullptr.
QMenu* menu_titled(MainWindow& w, const QString& title);
// The entries of a menu: action texts, "—" for separators, "[sub]" before a submenu title.
QStringList entries(const QMenu* m);

} // namespace mwtest
