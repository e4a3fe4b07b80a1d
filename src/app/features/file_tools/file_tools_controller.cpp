/*
 * Writes compressed, encrypted or decrypted PDFs to a file the user picks. Compressing and
 * protecting start from the host's baked copy of the open document, while unlocking reads a file
 * from disk and needs no open document. Each action asks its questions first and writes last,
 * inside a try block: a failure is logged, shown and ends the action, so the closing message is
 * reached only after a successful write.
 */
#include "app/features/file_tools/file_tools_controller.h"

#include "app/user_message.h"
#include "core/document/doc_backend.h"
#include "core/document/document.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/platform/log.h"
#include "core/tools/pdf_tools.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <cmath>

namespace {

// Fills placeholders written with a format ("{:.2f}", "{}") in order.
QString fill_formatted(QString text, const QStringList& values) {
  // Matches a pair of braces with no brace inside, whatever the format between them: the format is
  // not applied, so the values must come already formatted.
  static const QRegularExpression placeholder(QStringLiteral("\\{[^{}]*\\}"));
  qsizetype from = 0;
  for (const QString& v : values) {
    const QRegularExpressionMatch m = placeholder.match(text, from);
    if (!m.hasMatch())
      break;
    text.replace(m.capturedStart(), m.capturedLength(), v);
    // The search goes on after the inserted value, so braces inside a value are not filled. In
    // "Dimensione: {:.2f} MB" the placeholder starts at 12; with "1.50" the next search starts at
    // 16. Values left over are dropped, and placeholders left over stay in the text.
    from = m.capturedStart() + v.size();
  }
  return text;
}

} // namespace

FileToolsController::FileToolsController(DocumentHost& host, QObject* parent)
    : Controller(host, parent) {
  actions_.compress = command(
      "Comprimi PDF…", "compress", {}, {}, [this] { action_compress(); }, true);
  actions_.protect = command(
      "Proteggi con password…", "lock", {}, {}, [this] { action_protect(); }, true);
  actions_.unprotect = command(
      "Rimuovi password da un PDF…", "unlock", {}, {}, [this] { action_unprotect(); }, false);
}

QList<MenuEntry> FileToolsController::menu_entries() const {
  return {{MenuId::Tools, 50, 0, actions_.compress},
          {MenuId::Tools, 50, 1, actions_.protect},
          {MenuId::Tools, 50, 2, actions_.unprotect}};
}

void FileToolsController::action_compress() {
  if (!host().require_doc() || !host().accept_broken_signatures())
    return;
  const std::optional<QString> preset = dialogs_.compress(host().window_widget());
  if (!preset)
    return;
  const QString out =
      dialogs_.save_file(host().window_widget(), ::tr("Salva PDF compresso"),
                         beside(host().work_file(), ::tr("compresso.pdf")), ::tr(PDF_FILTER));
  if (out.isEmpty())
    return;
  std::pair<qint64, qint64> sizes;
  try {
    // A document opened with a password stays protected in its compressed copy.
    const QByteArray baked = host().baked_copy();
    // Compression comes first and protection last, because the protection has to cover the final
    // bytes.
    write_file_atomic(out, host().document().protect_like_source(compress_pdf(baked, *preset)));
    // The saving is the user's: against the file as it was opened (the baked copy is a
    // rewrite, usually larger), or the working copy when there is no such file.
    const qint64 original = host().document().source_bytes().isEmpty()
                                ? host().document().tobytes().size()
                                : host().document().source_bytes().size();
    // The new size is read from the written file, so it includes what the protection added.
    sizes = {original, QFileInfo(out).size()};
  } catch (...) {
    warn(QStringLiteral("compressione non riuscita"));
    QMessageBox::critical(
        host().window_widget(), ::tr("Errore"),
        fill(::tr("Compressione non riuscita:\n{}"), {user_message(std::current_exception())}));
    return;
  }
  const auto [before, after] = sizes;
  // From 4000000 to 1000000 bytes the saving is (1 - 0.25) * 100 = 75. An original size of 0 gives
  // 0 rather than a division by zero, and a file that grew gives a negative number.
  double saving =
      before > 0
          ? std::round((1.0 - static_cast<double>(after) / static_cast<double>(before)) * 100)
          : 0;
  // Negative zero compares equal to 0, so this assignment replaces it: 1000 bytes growing to 1003
  // give -0.3, which rounds to -0.
  if (saving == 0)
    saving = 0; // a slight growth rounds to "-0": shown as 0
  QMessageBox::information(
      host().window_widget(), ::tr("Compressione completata"),
      fill_formatted(::tr("Dimensione: {:.2f} MB → {:.2f} MB ({:.0f}% in meno)"),
                     {QString::number(before / 1e6, 'f', 2), QString::number(after / 1e6, 'f', 2),
                      QString::number(saving, 'f', 0)}));
}

void FileToolsController::action_protect() {
  if (!host().require_doc() || !host().accept_broken_signatures())
    return;
  // A new protection replaces the source's: without its owner password that would lift the
  // owner's restrictions (the command line refuses the same way).
  if (!host().document().source_owner_matched()) {
    QMessageBox::critical(host().window_widget(), ::tr("Password del proprietario richiesta"),
                          ::tr("Il documento è stato aperto senza la password del proprietario: "
                               "per proteggerlo di nuovo riaprilo con quella password."));
    return;
  }
  // Asked only after the owner check, so nobody types new passwords for a document that will be
  // refused.
  const std::optional<FileToolsDialogs::Protection> choice =
      dialogs_.protect(host().window_widget());
  if (!choice)
    return;
  const QString out =
      dialogs_.save_file(host().window_widget(), ::tr("Salva PDF protetto"),
                         beside(host().work_file(), ::tr("protetto.pdf")), ::tr(PDF_FILTER));
  if (out.isEmpty())
    return;
  try {
    // The baked copy is made inside the try block too, so a failure in making it is reported like
    // a failed encryption.
    encrypt_pdf_to_file(host().baked_copy(), out, choice->password, choice->owner_password,
                        choice->allow_print, choice->allow_copy);
  } catch (...) {
    warn(QStringLiteral("protezione non riuscita"));
    QMessageBox::critical(
        host().window_widget(), ::tr("Errore"),
        fill(::tr("Protezione non riuscita:\n{}"), {user_message(std::current_exception())}));
    return;
  }
  host().show_status(fill(::tr("PDF protetto salvato: {}"), {out}));
}

void FileToolsController::action_unprotect() {
  const QString src = dialogs_.open_file(host().window_widget(), ::tr("PDF da sbloccare"),
                                         QString(), ::tr(PDF_FILTER));
  if (src.isEmpty())
    return;
  // The password is checked before asking where to save: a wrong one is asked for again.
  std::optional<QString> password;
  // The first question has wrong = false. A PasswordError goes through continue, which sets wrong
  // to true, so the next question can say that the password was refused. Cancelling or any other
  // error leaves the action.
  for (bool wrong = false;; wrong = true) {
    password = dialogs_.password(host().window_widget(), QFileInfo(src).fileName(), wrong);
    if (!password)
      return;
    try {
      // A temporary document that only tests the password; it is destroyed at the end of the try
      // block, before the file is read again for decryption.
      PdfDocument probe;
      probe.open_pdf(src, *password);
      break;
    } catch (const PasswordError&) {
      continue;
    } catch (...) {
      QMessageBox::critical(
          host().window_widget(), ::tr("Errore"),
          fill(::tr("Impossibile aprire il file:\n{}"), {user_message(std::current_exception())}));
      return;
    }
  }
  const QFileInfo info(src);
  // Only the last extension is removed: "report.v2.pdf" is proposed as "report.v2_sbloccato.pdf"
  // in the same folder.
  const QString proposal = info.dir().filePath(info.completeBaseName()) + ::tr("_sbloccato.pdf");
  const QString out = dialogs_.save_file(host().window_widget(), ::tr("Salva PDF senza password"),
                                         proposal, ::tr(PDF_FILTER));
  if (out.isEmpty())
    return;
  bool unlocked = false;
  std::optional<QString> given = password;
  try {
    // Repeats only for OwnerPasswordError, each time with a newly typed password. Other exceptions
    // pass to the outer handler, which ends the action.
    for (;;) {
      try {
        unlocked = decrypt_pdf_to_file(src, *given, out);
        break;
      } catch (const OwnerPasswordError&) {
        // The password opens the file but is not the owner's: ask for that one.
        QMessageBox::warning(host().window_widget(), ::tr("Password del proprietario richiesta"),
                             ::tr("Per rimuovere la protezione serve la password del "
                                  "proprietario, non quella che apre il file."));
        // The question is asked with wrong = false because the previous password did open the
        // file, and the warning has just said what is needed.
        given = dialogs_.password(host().window_widget(), QFileInfo(src).fileName(), false);
        if (!given)
          return;
      }
    }
  } catch (...) {
    warn(QStringLiteral("sblocco non riuscito"));
    QMessageBox::critical(host().window_widget(), ::tr("Errore"),
                          user_message(std::current_exception()));
    return;
  }
  // Reached when the decryption answers false instead of throwing. A password typed in the second
  // loop was not tried on the probe document, so its refusal can show up here.
  if (!unlocked) {
    QMessageBox::warning(host().window_widget(), ::tr("Password errata"),
                         ::tr("La password inserita non è corretta."));
    return;
  }
  host().show_status(fill(::tr("PDF sbloccato salvato: {}"), {out}));
}
