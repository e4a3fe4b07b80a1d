#include "app/features/help/help_controller.h"

#include "core/document/engine.h"
#include "core/i18n/i18n.h"
#include "core/platform/version.h"
#include "ui/dialogs/licenses_dialog.h"
#include "ui/dialogs/lifecycle_dialogs.h"

#include <QAction>
#include <QMessageBox>

HelpController::HelpController(DocumentHost& host, QObject* parent) : Controller(host, parent) {
  actions_.about = command(
      "Informazioni su Morvena", {}, {}, {}, [this] { action_about(); }, false);
  actions_.licenses = command(
      "Licenze open source…", {}, {}, {}, [this] { action_licenses(); }, false);
  actions_.eula = command(
      "Contratto di licenza (EULA)…", {}, {}, {}, [this] { action_eula(); }, false);
}

QList<MenuEntry> HelpController::menu_entries() const {
  return {{MenuId::Help, 10, 0, actions_.about},
          {MenuId::Help, 10, 1, actions_.licenses},
          {MenuId::Help, 10, 2, actions_.eula}};
}

void HelpController::action_about() {
  // One catalogue key holds the whole rich text; the version and the engine fill it.
  const QString html = fill(::tr(ABOUT_TEXT), {APP_VERSION, engine_name()});
  QMessageBox::about(host().window_widget(), QStringLiteral("Morvena"), html);
}

void HelpController::action_licenses() {
  LicensesDialog dlg(host().window_widget());
  dlg.exec();
}

void HelpController::action_eula() {
  TextInfoDialog dlg(::tr("Contratto di licenza (EULA)"), eula_text(), QSize(640, 520),
                     host().window_widget());
  dlg.exec();
}
