/*
 * Installs the default whole-number question, backed by QInputDialog in steps of 1; the ok flag,
 * not the number, tells a cancel.
 */
#include "app/features/pages/pages_dialogs.h"

#include <QInputDialog>

PagesDialogs::PagesDialogs() {
  integer = [](QWidget* parent, const QString& title, const QString& label, int value, int min,
               int max) -> std::optional<int> {
    bool ok = false;
    const int v = QInputDialog::getInt(parent, title, label, value, min, max, 1, &ok);
    if (!ok)
      return std::nullopt;
    return v;
  };
}
