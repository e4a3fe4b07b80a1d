#include "app/features/signing/signing_dialogs.h"

#include "ui/dialogs/digital_sign_dialog.h"

#include <QCheckBox>
#include <QLineEdit>

SigningDialogs::SigningDialogs() {
  digital_sign = [](QWidget* parent) -> std::optional<Signing> {
    DigitalSignDialog dlg(parent);
    if (dlg.exec() != QDialog::Accepted)
      return std::nullopt;
    return Signing{dlg.p12_path(), dlg.pwd()->text(), dlg.reason()->text(), dlg.location()->text(),
                   dlg.visible()->isChecked()};
  };
}
