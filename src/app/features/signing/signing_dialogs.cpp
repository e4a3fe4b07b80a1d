#include "app/features/signing/signing_dialogs.h"

#include "core/project/signature_library.h"
#include "core/signing/timestamp_client.h"
#include "ui/dialogs/digital_sign_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

SigningDialogs::SigningDialogs() {
  digital_sign = [](QWidget* parent, const QStringList& empty_fields) -> std::optional<Signing> {
    DigitalSignDialog dlg(parent);
    dlg.set_empty_fields(empty_fields);
    dlg.set_pictures(list_signatures());
    dlg.set_timestamps_available(!signing::configured_tsa_url().isEmpty());
    if (dlg.exec() != QDialog::Accepted)
      return std::nullopt;
    return Signing{dlg.p12_path(),
                   dlg.pwd()->text(),
                   dlg.reason()->text(),
                   dlg.location()->text(),
                   dlg.visible()->isChecked(),
                   dlg.chosen_field(),
                   dlg.chosen_certification(),
                   dlg.chosen_picture(),
                   dlg.level()->currentIndex()};
  };
}
