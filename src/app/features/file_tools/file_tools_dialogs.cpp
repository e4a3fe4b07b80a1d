#include "app/features/file_tools/file_tools_dialogs.h"

#include "ui/dialogs/tool_dialogs.h"

FileToolsDialogs::FileToolsDialogs() {
  compress = [](QWidget* parent) -> std::optional<QString> {
    CompressDialog dlg(parent);
    if (dlg.exec() != QDialog::Accepted)
      return std::nullopt;
    return dlg.preset();
  };
  protect = [](QWidget* parent) -> std::optional<Protection> {
    ProtectDialog dlg(parent);
    if (dlg.exec() != QDialog::Accepted)
      return std::nullopt;
    return Protection{dlg.password(), dlg.allow_print(), dlg.allow_copy(), dlg.owner_password()};
  };
}
