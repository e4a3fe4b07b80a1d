#include "app/features/signing/signing_controller.h"

#include "app/user_message.h"
#include "core/document/document.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/platform/file_io.h"
#include "core/platform/log.h"
#include "core/project/signature_library.h"
#include "core/signing/identity.h"
#include "core/signing/pades_sign.h"
#include "core/signing/signature_field.h"
#include "core/signing/signature_verify.h"
#include "core/signing/timestamp_client.h"
#include "ui/dialogs/work_progress.h"
#include "ui/editor/editor.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

namespace {

QByteArray read_bytes(const QString& path) {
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

SigningController::SigningController(DocumentHost& host, QObject* parent)
    : Controller(host, parent) {
  actions_.digital_sign = command(
      "Firma digitale (PAdES)…", {}, {}, {}, [this] { action_digital_sign(); }, true);
  actions_.verify_signatures = command(
      "Verifica firme digitali…", {}, {}, {}, [this] { action_verify_signatures(); }, true);
}

QList<MenuEntry> SigningController::menu_entries() const {
  return {{MenuId::Tools, 20, 0, actions_.digital_sign},
          {MenuId::Tools, 20, 1, actions_.verify_signatures}};
}

void SigningController::action_digital_sign() {
  if (!host().require_doc())
    return;
  // The signed copy is made from the baked working copy, which is never encrypted: signing a
  // protected document would write it without its protection. The command line refuses too.
  if (host().document().source_encrypted()) {
    QMessageBox::critical(
        host().window_widget(), ::tr("Firma digitale"),
        ::tr("un documento cifrato non può essere firmato: rimuovi prima la password"));
    return;
  }
  // The signed copy is the baked working copy; its empty signature fields are offered.
  QByteArray baked;
  QStringList empty_fields;
  try {
    baked = host().baked_copy();
    for (const QVariant& f : signing::list_empty_signature_fields(baked))
      empty_fields.append(f.toMap().value(QStringLiteral("name")).toString());
  } catch (...) {
    QMessageBox::critical(
        host().window_widget(), ::tr("Firma digitale"),
        fill(::tr("Firma non riuscita:\n{}"), {user_message(std::current_exception())}));
    return;
  }
  std::optional<SigningDialogs::Signing> choice =
      dialogs_.digital_sign(host().window_widget(), empty_fields);
  if (!choice)
    return;
  if (choice->p12_path.isEmpty()) {
    QMessageBox::information(host().window_widget(), ::tr("Firma digitale"),
                             ::tr("Nessuna identità selezionata."));
    return;
  }
  // A visible signature on the page shown in the editor: the user draws its box there (or
  // clicks an empty signature field) once the identity is chosen.
  if (choice->visible && choice->field.isEmpty() &&
      host().current_view() == DocumentHost::kEditor) {
    // The password waits for the box and is wiped when the request is dropped unused.
    std::shared_ptr<SigningDialogs::Signing> pending(
        new SigningDialogs::Signing(std::move(*choice)), [](SigningDialogs::Signing* p) {
          p->password.fill(QChar(0));
          delete p;
        });
    choice->password.fill(QChar(0));
    host().show_status(::tr("Trascina sulla pagina il riquadro della firma, o fai clic su un "
                            "campo firma vuoto"));
    host().editor().pick_rectangle([this, pending](const QRectF& box) {
      try {
        sign_into(*pending, host().baked_copy(), host().editor().current_index(), box);
      } catch (...) {
        pending->password.fill(QChar(0));
        QMessageBox::critical(
            host().window_widget(), ::tr("Firma digitale"),
            fill(::tr("Firma non riuscita:\n{}"), {user_message(std::current_exception())}));
      }
    });
    return;
  }
  sign_into(*choice, baked, -1, {});
}

void SigningController::sign_into(SigningDialogs::Signing& choice, const QByteArray& baked,
                                  int page, const QRectF& box) {
  SignOptions options;
  options.reason = choice.reason;
  options.location = choice.location;
  options.certify = choice.certify;
  if (!choice.field.isEmpty())
    options.field_name = choice.field;
  static const PadesLevel levels[] = {PadesLevel::B_B, PadesLevel::B_T, PadesLevel::B_LT,
                                      PadesLevel::B_LTA};
  options.level = levels[std::clamp(choice.level, 0, 3)];
  if (options.level != PadesLevel::B_B)
    options.tsa_url = signing::configured_tsa_url();
  if (page >= 0 && page < host().document().page_count()) {
    // A click: the empty signature field under it, or a box of the usual size from there.
    const bool click = box.width() < 2 && box.height() < 2;
    const QString field =
        click ? signing::empty_signature_field_at(baked, page, box.topLeft()) : QString();
    if (!field.isEmpty()) {
      options.field_name = field;
    } else {
      options.visible_page = page;
      options.visible_rect = click ? QRectF(box.topLeft(), QSizeF(170, 50)) : box;
    }
  }
  const QString out = dialogs_.save_file(host().window_widget(), ::tr("Salva PDF firmato"),
                                         beside(host().work_file(), ::tr("documento_firmato.pdf")),
                                         ::tr("Documenti PDF (*.pdf)"));
  if (out.isEmpty()) {
    choice.password.fill(QChar(0));
    return;
  }
  try {
    if (!choice.picture.isEmpty())
      options.picture = read_bytes(signature_path(choice.picture));
    const QByteArray identity = read_bytes(choice.p12_path);
    QByteArray signed_pdf;
    if (options.level == PadesLevel::B_B) {
      signed_pdf = sign_pdf(baked, identity, choice.password, options);
    } else {
      // The timestamp authority and the responders are asked: off the window's thread.
      WorkProgress progress(::tr("Firma in corso…"), ::tr("Firma digitale"), 0,
                            host().window_widget());
      if (std::exception_ptr failure = progress.run(
              [&] { signed_pdf = sign_pdf(baked, identity, choice.password, options); }))
        std::rethrow_exception(failure);
    }
    choice.password.fill(QChar(0));
    write_file_atomic(out, signed_pdf);
  } catch (const IdentityError& e) {
    choice.password.fill(QChar(0));
    QMessageBox::critical(host().window_widget(), ::tr("Firma digitale"), e.message());
    return;
  } catch (...) {
    choice.password.fill(QChar(0));
    warn(QStringLiteral("firma digitale non riuscita"));
    QMessageBox::critical(
        host().window_widget(), ::tr("Firma digitale"),
        fill(::tr("Firma non riuscita:\n{}"), {user_message(std::current_exception())}));
    return;
  }
  host().show_status(fill(::tr("PDF firmato salvato: {}"), {QFileInfo(out).fileName()}));
}

void SigningController::action_verify_signatures() {
  if (!host().require_doc())
    return;
  QVariantList entries;
  try {
    // A document assembled in the window has no source file and so nothing signed.
    if (!host().document().source_bytes().isEmpty())
      entries = list_signatures(host().document().source_bytes());
  } catch (...) {
    QMessageBox::warning(
        host().window_widget(), ::tr("Verifica firme"),
        fill(::tr("Non è stato possibile leggere le firme: il file risulta danneggiato o alterato "
                  "dopo la firma.\n\nDettaglio tecnico: {}"),
             {user_message(std::current_exception())}));
    return;
  }
  if (entries.isEmpty()) {
    QMessageBox::information(host().window_widget(), ::tr("Verifica firme"),
                             ::tr("Il documento non contiene firme digitali."));
    return;
  }
  QStringList paragraphs;
  for (const QVariant& entry : entries)
    paragraphs.append(describe(entry.toMap()));
  QMessageBox::information(host().window_widget(), ::tr("Firme digitali"),
                           paragraphs.join(QStringLiteral("\n\n")));
}
