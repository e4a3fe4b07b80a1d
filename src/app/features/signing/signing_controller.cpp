#include "app/features/signing/signing_controller.h"

#include "app/user_message.h"
#include "core/document/document.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/platform/file_io.h"
#include "core/platform/log.h"
#include "core/render/render_doc.h"
#include "core/signing/identity.h"
#include "core/signing/pades_sign.h"
#include "core/signing/signature_verify.h"
#include "ui/editor/editor.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>

namespace {

QByteArray read_identity(const QString& path) {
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
  // which breaks them: the user hears which before anything happens.
  const QByteArray& source = host().document().source_bytes();
  const bool as_opened = !source.isEmpty() && !host().is_dirty() && !host().project_path();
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
  std::optional<SigningDialogs::Signing> choice = dialogs_.digital_sign(host().window_widget());
  if (!choice)
    return;
  if (choice->p12_path.isEmpty()) {
    QMessageBox::information(host().window_widget(), ::tr("Firma digitale"),
                             ::tr("Nessuna identità selezionata."));
    return;
  }
  const QString out = dialogs_.save_file(host().window_widget(), ::tr("Salva PDF firmato"),
                                         beside(host().work_file(), ::tr("documento_firmato.pdf")),
                                         ::tr("Documenti PDF (*.pdf)"));
  if (out.isEmpty())
    return;
  try {
    const QByteArray input = as_opened ? source : host().baked_copy();
    SignOptions options;
    options.reason = choice->reason;
    options.location = choice->location;
    const int shown =
        host().current_view() == DocumentHost::kEditor ? host().editor().current_index() : -1;
    if (choice->visible && shown >= 0 && shown < host().document().page_count()) {
      const PageModel& page = host().document().page(shown);
      options.visible_page = shown;
      options.visible_rect = QRectF(QPointF(page.width - 210, page.height - 90),
                                    QPointF(page.width - 40, page.height - 40));
    }
    const QByteArray signed_pdf =
        sign_pdf(input, read_identity(choice->p12_path), choice->password, options);
    choice->password.fill(QChar(0));
    write_file_atomic(out, signed_pdf);
  } catch (const IdentityError& e) {
    choice->password.fill(QChar(0));
    QMessageBox::critical(host().window_widget(), ::tr("Firma digitale"), e.message());
    return;
  } catch (...) {
    choice->password.fill(QChar(0));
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
