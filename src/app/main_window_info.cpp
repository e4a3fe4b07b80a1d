// The information dialogs of the "&?" menu: About, open-source licences, licence agreement.
#include "app/main_window.h"

#include "core/document/engine.h"
#include "core/i18n/i18n.h"
#include "core/platform/version.h"
#include "ui/dialogs/licenses_dialog.h"
#include "ui/dialogs/lifecycle_dialogs.h"

#include <QMessageBox>

void MainWindow::action_about() {
  // One catalogue key holds the whole rich text; the version and the engine fill it.
  const QString html = fill(::tr(ABOUT_TEXT), {APP_VERSION, engine_name()});
  QMessageBox::about(this, QStringLiteral("Morvena"), html);
}

void MainWindow::action_licenses() {
  LicensesDialog dlg(this);
  dlg.exec();
}

void MainWindow::action_eula() {
  TextInfoDialog dlg(::tr("Contratto di licenza (EULA)"), eula_text(), QSize(640, 520), this);
  dlg.exec();
}
