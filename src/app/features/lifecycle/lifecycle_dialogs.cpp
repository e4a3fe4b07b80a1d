/*
 * Supplies the default image export question: a modal dialog whose format and resolution come back
 * when accepted, nothing otherwise.
 */
#include "app/features/lifecycle/lifecycle_dialogs.h"

#include "ui/dialogs/lifecycle_dialogs.h"

LifecycleDialogs::LifecycleDialogs() {
  image_options = [](QWidget* parent) -> std::optional<std::pair<QString, int>> {
    ImageExportDialog dlg(parent);
    if (dlg.exec() != QDialog::Accepted)
      return std::nullopt;
    return std::make_pair(dlg.fmt(), dlg.dpi());
  };
}
