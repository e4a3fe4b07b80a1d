// The window's digital signatures: "Firma digitale (PAdES)…" signs the baked copy into a new
// file chosen by the user (the working copy is never signed in place), and "Verifica firme
// digitali…" checks the signatures of the file as it was opened: the working copy is a
// normalized rewrite and would never verify. The identity's password goes from the dialog to
// the signer and nowhere else: it is never logged or shown.
#include "app/main_window.h"
#include "app/user_message.h"
#include "core/i18n/i18n.h"
#include "core/platform/log.h"
#include "core/project/durable_file.h"
#include "core/signing/identity.h"
#include "core/signing/pades_sign.h"
#include "core/signing/signature_verify.h"
#include "ui/dialogs/digital_sign_dialog.h"
#include "ui/editor/editor.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QStatusBar>

namespace {

QByteArray read_identity(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw MorvenaError(fill(::tr("impossibile leggere {}: {}"), {path, file.errorString()}));
  return file.readAll();
}

// One paragraph of the verification report.
QString describe(const QVariantMap& entry) {
  const QString signer = entry.value(QStringLiteral("signer")).toString();
  QString state;
  const QVariant intact = entry.value(QStringLiteral("intact"));
  if (entry.value(QStringLiteral("appended_after_signing")).toBool())
    state = ::tr("MODIFICATO dopo la firma (contenuto aggiunto in una revisione successiva)");
  else if (!intact.isValid() || intact.isNull())
    state = ::tr("non verificabile");
  else if (intact.toBool())
    state = ::tr("intatta");
  else
    state = ::tr("MODIFICATO dopo la firma");
  if (entry.value(QStringLiteral("trusted")).toBool())
    state += ::tr(" · CA attendibile");
  return QStringLiteral("• ") +
         (signer.isEmpty() ? entry.value(QStringLiteral("field")).toString() : signer) +
         QStringLiteral("\n   ") + state;
}

} // namespace

void MainWindow::install_signing_dialog() {
  dialogs_.digital_sign = [](QWidget* parent) -> std::optional<Dialogs::Signing> {
    DigitalSignDialog dlg(parent);
    if (dlg.exec() != QDialog::Accepted)
      return std::nullopt;
    return Dialogs::Signing{dlg.p12_path(), dlg.pwd()->text(), dlg.reason()->text(),
                            dlg.location()->text(), dlg.visible()->isChecked()};
  };
}

void MainWindow::action_digital_sign() {
  if (!require_doc())
    return;
  std::optional<Dialogs::Signing> choice = dialogs_.digital_sign(this);
  if (!choice)
    return;
  if (choice->p12_path.isEmpty()) {
    QMessageBox::information(this, ::tr("Firma digitale"), ::tr("Nessuna identità selezionata."));
    return;
  }
  const QString out =
      dialogs_.save_file(this, ::tr("Salva PDF firmato"), ::tr("documento_firmato.pdf"),
                         ::tr("Documenti PDF (*.pdf)"));
  if (out.isEmpty())
    return;
  try {
    const QByteArray baked = baked_tmp();
    SignOptions options;
    options.reason = choice->reason;
    options.location = choice->location;
    const int shown = current_view() == 1 ? editor_->current_index() : -1;
    if (choice->visible && shown >= 0 && shown < document_.page_count()) {
      const PageModel& page = document_.page(shown);
      options.visible_page = shown;
      options.visible_rect = QRectF(QPointF(page.width - 210, page.height - 90),
                                    QPointF(page.width - 40, page.height - 40));
    }
    const QByteArray signed_pdf =
        sign_pdf(baked, read_identity(choice->p12_path), choice->password, options);
    choice->password.fill(QChar(0));
    durable::write_replacing(out, signed_pdf);
  } catch (const IdentityError& e) {
    choice->password.fill(QChar(0));
    QMessageBox::critical(this, ::tr("Firma digitale"), e.message());
    return;
  } catch (...) {
    choice->password.fill(QChar(0));
    warn(QStringLiteral("firma digitale non riuscita"));
    QMessageBox::critical(
        this, ::tr("Firma digitale"),
        fill(::tr("Firma non riuscita:\n{}"), {user_message(std::current_exception())}));
    return;
  }
  statusBar()->showMessage(fill(::tr("PDF firmato salvato: {}"), {QFileInfo(out).fileName()}));
}

void MainWindow::action_verify_signatures() {
  if (!require_doc())
    return;
  QVariantList entries;
  try {
    // A document assembled in the window has no source file and so nothing signed.
    if (!document_.source_bytes().isEmpty())
      entries = list_signatures(document_.source_bytes());
  } catch (...) {
    QMessageBox::warning(
        this, ::tr("Verifica firme"),
        fill(::tr("Non è stato possibile leggere le firme: il file risulta danneggiato o alterato "
                  "dopo la firma.\n\nDettaglio tecnico: {}"),
             {user_message(std::current_exception())}));
    return;
  }
  if (entries.isEmpty()) {
    QMessageBox::information(this, ::tr("Verifica firme"),
                             ::tr("Il documento non contiene firme digitali."));
    return;
  }
  QStringList paragraphs;
  for (const QVariant& entry : entries)
    paragraphs.append(describe(entry.toMap()));
  QMessageBox::information(this, ::tr("Firme digitali"), paragraphs.join(QStringLiteral("\n\n")));
}

int MainWindow::count_signatures() {
  // The signatures the document came with (the working copy's rewrite keeps their fields
  // but not their bytes); a document with no source file is listed from its working copy.
  const QByteArray bytes =
      document_.source_bytes().isEmpty() ? document_.tobytes() : document_.source_bytes();
  return int(list_signatures(bytes).size());
}
