// A main window on clean settings for the main-window tests, with helpers to open a small
// document in its model and to read the texts of a menu.
#pragma once

#include "app/main_window.h"

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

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
// The top-level menu of the window with this title ("&File"...), or nullptr.
QMenu* menu_titled(MainWindow& w, const QString& title);
// The entries of a menu: action texts, "—" for separators, "[sub]" before a submenu title.
QStringList entries(const QMenu* m);

} // namespace mwtest
