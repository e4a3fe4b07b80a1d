/*
 * Gives each question of signing its real dialog by filling the std::function members in the
 * constructor, so a test can assign its own function over any of them. Each function builds its
 * dialog on the stack, runs it modally and copies the answer into plain values before the dialog
 * goes. Where a dialog can be cancelled, the caller gets nullopt instead of a half-filled answer.
 */
#include "app/features/signing/signing_dialogs.h"

#include "core/i18n/i18n.h"
#include "core/project/signature_library.h"
#include "core/signing/timestamp_client.h"
#include "ui/dialogs/digital_sign_dialog.h"
#include "ui/dialogs/verification_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>

SigningDialogs::SigningDialogs() {
  digital_sign = [](QWidget* parent, const QStringList& empty_fields) -> std::optional<Signing> {
    DigitalSignDialog dlg(parent);
    dlg.set_empty_fields(empty_fields);
    dlg.set_pictures(list_signatures());
    dlg.set_timestamps_available(!signing::configured_tsa_url().isEmpty());
    if (dlg.exec() != QDialog::Accepted)
      return std::nullopt;
    // The values are matched to the fields of Signing by position. Several neighbours are
    // QStrings, so a swapped pair would still compile. The level is the combo's row index, so its
    // rows must keep the order B-B, B-T, B-LT, B-LTA.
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
  show_verification = [](QWidget* parent, const QList<VerdictLine>& lines,
                         const std::function<void(int)>& show_signed,
                         const std::function<std::optional<QList<VerdictLine>>()>& edit_anchors) {
    // Used for the first report and again after the anchors change, so both are laid out alike.
    auto rows = [](const QList<VerdictLine>& lines) {
      QList<VerificationRow> out;
      for (const VerdictLine& l : lines)
        out.append({l.circumstances.isEmpty() ? l.text
                                              : l.text + QStringLiteral("\n    ") + l.circumstances,
                    l.good, l.signed_length > 0, l.detail});
      return out;
    };
    VerificationDialog dlg(rows(lines), parent);
    dlg.on_show_signed = show_signed;
    // Capturing by reference holds because exec() blocks: the dialog, `rows` and `edit_anchors`
    // outlive every click. Without a new list the rows stay as they are.
    dlg.on_edit_anchors = [&] {
      if (std::optional<QList<VerdictLine>> fresh = edit_anchors())
        dlg.set_rows(rows(*fresh));
    };
    dlg.exec();
  };
  edit_trust_anchors = [](QWidget* parent,
                          const QStringList& anchors) -> std::optional<QStringList> {
    TrustAnchorsDialog dlg(anchors, parent);
    if (dlg.exec() != QDialog::Accepted)
      return std::nullopt;
    return dlg.anchors();
  };
  show_signed_revision = [](QWidget* parent, const QString& signer, const QList<QImage>& pages) {
    SignedRevisionDialog dlg(signer, pages, parent);
    dlg.exec();
  };
  confirm_breaking_signatures = [](QWidget* parent, const QStringList& names) {
    // No is the default button, so pressing Enter by habit does not break the signatures.
    return QMessageBox::warning(
               parent, ::tr("Firma digitale"),
               fill(::tr("Il documento è stato modificato dopo l'apertura: firmarlo lo riscrive e "
                         "queste firme non risulteranno più valide:\n{}\n\nContinuare?"),
                    {names.join(QLatin1Char('\n'))}),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
  };
}
