// The information dialogs of the "&?" menu: About, open-source licences, licence agreement.
#include "app/main_window.h"

#include "core/engine/engine.h"
#include "core/i18n.h"
#include "core/paths.h"
#include "core/version.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

void show_text_dialog(QWidget* parent, const QString& title, const QString& text, QSize size) {
  QDialog dlg(parent);
  dlg.setWindowTitle(title);
  dlg.resize(size);
  auto* layout = new QVBoxLayout(&dlg);
  auto* view = new QPlainTextEdit(&dlg);
  view->setReadOnly(true);
  view->setPlainText(text);
  layout->addWidget(view);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dlg);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  layout->addWidget(buttons);
  dlg.exec();
}

} // namespace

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
  const QString text = ::tr(
      "Morvena include i componenti open source elencati qui sotto. I testi completi delle "
      "loro licenze sono distribuiti con l'applicazione (quelli dei caratteri nella cartella "
      "\"assets/fonts\").\n\n"
      "Qt — LGPL-3.0 (usata come libreria dinamica, che l'utente può sostituire)\n"
      "PDFium — BSD-3-Clause / Apache-2.0\n"
      "qpdf — Apache-2.0\n"
      "HarfBuzz — Old MIT\n"
      "libzip — BSD-3-Clause\n"
      "OpenSSL — Apache-2.0\n\n"
      "Riconoscimento del testo\n"
      "Tesseract OCR — Apache-2.0, con i dati delle lingue italiana e inglese\n"
      "Leptonica — BSD-2-Clause, con le librerie di supporto che usa\n\n"
      "Caratteri inclusi come sostituti metricamente compatibili\n"
      "Liberation Sans, Serif e Mono, Carlito, Selawik — SIL OFL 1.1\n");
  show_text_dialog(this, ::tr("Licenze open source"), text, QSize(640, 480));
}

void MainWindow::action_eula() {
  QString text = ::tr("Contratto di licenza non disponibile.");
  // Qt resources first, then the application's folder.
  for (const QString& path : {QStringLiteral(":/LICENSE.txt"), app_dir() + "/LICENSE.txt"}) {
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
      text = QString::fromUtf8(f.readAll());
      break;
    }
  }
  show_text_dialog(this, ::tr("Contratto di licenza (EULA)"), text, QSize(640, 520));
}
