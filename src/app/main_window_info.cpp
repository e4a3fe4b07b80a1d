// The information dialogs of the "&?" menu: About, open-source licences, licence agreement.
#include "app/main_window.h"

#include "core/engine/engine.h"
#include "core/i18n.h"
#include "core/version.h"
#include "ui/dialogs/lifecycle_dialogs.h"

#include <QMessageBox>

void MainWindow::action_about() {
  const QString html =
      QStringLiteral("<h3>Morvena %1</h3><p>%2</p><p>%3</p><p>%4</p>")
          .arg(APP_VERSION,
               ::tr("Organizza pagine, compila moduli, firma, evidenzia, comprimi e proteggi i "
                    "tuoi PDF."),
               ::tr("Motore PDF: ") + engine_name() + ::tr(" · Interfaccia: ") +
                   QStringLiteral("Qt"),
               ::tr("Componenti open source: menu «?» → Licenze open source."));
  QMessageBox::about(this, QStringLiteral("Morvena"), html);
}

void MainWindow::action_licenses() {
  TextInfoDialog dlg(::tr("Licenze open source"), licenses_text(), QSize(640, 480), this);
  dlg.exec();
}

void MainWindow::action_eula() {
  TextInfoDialog dlg(::tr("Contratto di licenza (EULA)"), eula_text(), QSize(640, 520), this);
  dlg.exec();
}
