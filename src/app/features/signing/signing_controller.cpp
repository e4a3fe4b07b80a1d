#include "app/features/signing/signing_controller.h"

#include "app/user_message.h"
#include "core/document/document.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/platform/file_io.h"
#include "core/platform/log.h"
#include "core/project/signature_library.h"
#include "core/render/render_doc.h"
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
#include <QSettings>

namespace {

QByteArray read_bytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw MorvenaError(fill(::tr("impossibile leggere {}: {}"), {path, file.errorString()}));
  return file.readAll();
}

// The settings key of the anchors the user trusts besides the system's store.
const QString TRUST_ANCHORS_KEY = QStringLiteral("signing/trust_anchors");
// Pages of a signed revision drawn for the read-only view; more are left out.
constexpr int MAX_SHOWN_PAGES = 50;

// The names by which the user knows the signatures of `records` that a rewrite would break.
QStringList intact_names(const QVariantList& records) {
  QStringList out;
  for (const QVariant& v : records) {
    const QVariantMap r = v.toMap();
    if (!verdict_signed_as_shown(r))
      continue;
    const QString signer = r.value(QStringLiteral("signer")).toString();
    out << (signer.isEmpty() ? r.value(QStringLiteral("field")).toString() : signer);
  }
  return out;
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
  // The signer appends no encrypted revision, and the baked working copy is never encrypted:
  // signing a protected document would write it without its protection. The command line
  // refuses too.
  if (host().document().source_encrypted()) {
    QMessageBox::critical(
        host().window_widget(), ::tr("Firma digitale"),
        ::tr("un documento cifrato non può essere firmato: rimuovi prima la password"));
    return;
  }
  // A document as it was opened is signed like the command line signs: one revision appended
  // to its bytes, so its signatures stay intact. A changed one can only be signed rewritten,
  // which breaks them: the user hears which before anything happens. The empty signature fields
  // of what is signed are offered.
  const QByteArray& source = host().document().source_bytes();
  const bool as_opened = !source.isEmpty() && !host().is_dirty() && !host().project_path();
  QByteArray input;
  QStringList empty_fields;
  try {
    if (!as_opened && !source.isEmpty()) {
      QStringList names;
      try {
        names = intact_names(list_signatures(source));
      } catch (...) {
        names.clear(); // signatures that cannot be read cannot break further
      }
      if (!names.isEmpty() && !dialogs_.confirm_breaking_signatures(host().window_widget(), names))
        return;
    }
    input = as_opened ? source : host().baked_copy();
    for (const QVariant& f : signing::list_empty_signature_fields(input))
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
    // What is signed is the document the user asked to sign (and was warned about).
    host().editor().pick_rectangle([this, pending, input](const QRectF& box) {
      try {
        sign_into(*pending, input, host().editor().current_index(), box);
      } catch (...) {
        pending->password.fill(QChar(0));
        QMessageBox::critical(
            host().window_widget(), ::tr("Firma digitale"),
            fill(::tr("Firma non riuscita:\n{}"), {user_message(std::current_exception())}));
      }
    });
    return;
  }
  sign_into(*choice, input, -1, {});
}

void SigningController::sign_into(SigningDialogs::Signing& choice, const QByteArray& input,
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
        click ? signing::empty_signature_field_at(input, page, box.topLeft()) : QString();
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
      signed_pdf = sign_pdf(input, identity, choice.password, options);
    } else {
      // The timestamp authority and the responders are asked: off the window's thread.
      WorkProgress progress(::tr("Firma in corso…"), ::tr("Firma digitale"), 0,
                            host().window_widget());
      if (std::exception_ptr failure = progress.run(
              [&] { signed_pdf = sign_pdf(input, identity, choice.password, options); }))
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

QVariantList SigningController::verify_source(const QString& password) {
  // A document assembled in the window has no source file and so nothing signed.
  if (host().document().source_bytes().isEmpty())
    return {};
  VerifyOptions options;
  options.password = password;
  options.trust_anchor_files = host().settings().value(TRUST_ANCHORS_KEY).toStringList();
  return list_signatures(host().document().source_bytes(), options);
}

void SigningController::action_verify_signatures() {
  if (!host().require_doc())
    return;
  QVariantList records;
  // The window keeps no password of the file it opened: a protected one is asked for again.
  QString password;
  bool asked = false;
  try {
    for (;;) {
      try {
        records = verify_source(password);
        break;
      } catch (const PasswordError&) {
        const std::optional<QString> given = dialogs_.password(
            host().window_widget(), QFileInfo(host().document().source_name()).fileName(), asked);
        if (!given)
          return;
        password = *given;
        asked = true;
      }
    }
  } catch (...) {
    QMessageBox::warning(
        host().window_widget(), ::tr("Verifica firme"),
        fill(::tr("Non è stato possibile leggere le firme: il file risulta danneggiato o alterato "
                  "dopo la firma.\n\nDettaglio tecnico: {}"),
             {user_message(std::current_exception())}));
    return;
  }
  if (records.isEmpty()) {
    QMessageBox::information(host().window_widget(), ::tr("Verifica firme"),
                             ::tr("Il documento non contiene firme digitali."));
    return;
  }
  auto show_signed = [this, &records](int row) {
    if (row < 0 || row >= records.size())
      return;
    const QVariantMap r = records[row].toMap();
    const qsizetype length = r.value(QStringLiteral("signed_length")).toLongLong();
    if (length <= 0)
      return;
    QString signer = r.value(QStringLiteral("signer")).toString();
    if (signer.isEmpty())
      signer = r.value(QStringLiteral("field")).toString();
    try {
      std::unique_ptr<RenderDoc> doc =
          get_render_doc_class().open(host().document().source_bytes().left(length), {});
      QList<QImage> pages;
      for (int i = 0; i < doc->page_count() && i < MAX_SHOWN_PAGES; ++i)
        pages.append(doc->render(i, 1.0));
      dialogs_.show_signed_revision(host().window_widget(), signer, pages);
    } catch (...) {
      QMessageBox::warning(host().window_widget(), ::tr("Verifica firme"),
                           user_message(std::current_exception()));
    }
  };
  auto edit_anchors = [this, &records, &password]() -> std::optional<QList<VerdictLine>> {
    const QStringList before = host().settings().value(TRUST_ANCHORS_KEY).toStringList();
    const std::optional<QStringList> after =
        dialogs_.edit_trust_anchors(host().window_widget(), before);
    if (!after || *after == before)
      return std::nullopt;
    host().settings().setValue(TRUST_ANCHORS_KEY, *after);
    try {
      records = verify_source(password);
    } catch (...) {
      QMessageBox::warning(host().window_widget(), ::tr("Verifica firme"),
                           user_message(std::current_exception()));
      return std::nullopt;
    }
    return verdict_lines(records);
  };
  dialogs_.show_verification(host().window_widget(), verdict_lines(records), show_signed,
                             edit_anchors);
}
