// "Riconosci testo (OCR)…": the language choice, the language data, the recognition on a
// worker thread behind a window-modal progress dialog, and the result as one undo step.
//
// The worker only sees the document's bytes; it reports through queued calls to the
// dialog, and the GUI thread waits in a local event loop, so the window keeps painting and
// the cancel button answers while Tesseract runs.
#include "app/features/ocr/ocr_controller.h"

#include "app/user_message.h"
#include "core/document/document.h"
#include "core/i18n/i18n.h"
#include "core/platform/log.h"
#include "core/tools/ocr.h"
#include "core/tools/tesseract.h"
#include "ui/dialogs/work_progress.h"

#include <QAction>
#include <QMessageBox>
#include <exception>

namespace {

QString tesseract_missing_text() {
#ifdef Q_OS_WIN
  return ::tr("Il componente OCR incluso nel programma non è raggiungibile.\n\nProva a "
              "reinstallare Morvena. In alternativa installa Tesseract con:\nwinget install "
              "UB-Mannheim.TesseractOCR");
#else
  return ::tr("Per il riconoscimento del testo serve Tesseract OCR (gratuito, licenza "
              "Apache).\n\nInstallalo con:\nsudo apt install tesseract-ocr "
              "tesseract-ocr-ita\n\npoi riprova.");
#endif
}

} // namespace

OcrController::OcrController(DocumentHost& host, QObject* parent) : Controller(host, parent) {
  actions_.ocr = command(
      "Riconosci testo (OCR)…", {}, {}, {}, [this] { action_ocr(); }, true);
}

QList<MenuEntry> OcrController::menu_entries() const {
  return {{MenuId::Tools, 10, 1, actions_.ocr}};
}

// Each early return leaves the document untouched: it changes only in push_document_step, after
// the recognition has ended and at least one page was done.
void OcrController::action_ocr() {
  if (!host().require_doc())
    return;
  // Looked for before the language question, so that nobody chooses languages for a recognition
  // that can't start.
  const std::optional<QString> exe = find_tesseract();
  if (!exe) {
    QMessageBox::information(host().window_widget(), ::tr("OCR"), tesseract_missing_text());
    return;
  }
  const std::optional<QString> languages = dialogs_.ocr_languages(host().window_widget());
  if (!languages)
    return;

  // This copy serves twice: as the input of the recognition and as the state that undo returns to.
  const QByteArray before = host().document().tobytes();
  const int page_count = host().document().page_count();
  WorkProgress progress(::tr("Riconoscimento testo…"), ::tr("OCR"), page_count,
                        host().window_widget());
  OcrResult result;
  // The lambda may use these locals by reference because run comes back only when the work is
  // over. An exception thrown inside is returned as a pointer and handled below, on the GUI
  // thread, where message boxes are allowed.
  const std::exception_ptr failure = progress.run([&] {
    OcrOptions options;
    options.languages = *languages;
    options.tesseract = *exe;
    // Done inside the work because missing language data is downloaded, which would otherwise
    // freeze the window. Its failure arrives below as LanguageDataError.
    options.data_dir = ensure_languages(*exe, *languages);
    options.progress = [&](const OcrProgress& p) {
      progress.post_value(p.settled);
      // Returning false asks the recognition to stop, so a cancel takes effect at the next
      // progress report.
      return !progress.cancel_requested();
    };
    result = ocr_document(before, options);
  });

  if (failure) {
    try {
      // Rethrown to sort it by type: the language data error has its own message, and the handler
      // for everything else must come after it.
      std::rethrow_exception(failure);
    } catch (const LanguageDataError& e) {
      warn(QStringLiteral("OCR: dati lingua non scaricati"));
      QMessageBox::critical(host().window_widget(), ::tr("OCR"), e.message());
    } catch (...) {
      warn(QStringLiteral("OCR non riuscito"));
      QMessageBox::critical(
          host().window_widget(), ::tr("OCR"),
          fill(::tr("OCR non riuscito:\n{}"), {user_message(std::current_exception())}));
    }
    return;
  }
  // With no page done there is no undo step. A cancel ends silently, while an uncancelled run
  // explains that no page needed recognition. A cancel after some pages goes on below and keeps
  // those done.
  if (result.pages_done == 0) {
    if (!result.cancelled)
      host().show_status(::tr("OCR: nessuna pagina da riconoscere (contengono già testo)"));
    return;
  }
  try {
    host().push_document_step(before, result.bytes, ::tr("Riconoscimento testo (OCR)"));
  } catch (...) {
    QMessageBox::critical(
        host().window_widget(), ::tr("OCR"),
        fill(::tr("OCR non riuscito:\n{}"), {user_message(std::current_exception())}));
    return;
  }
  host().show_status(
      fill(::tr_n("OCR completato su {} pagina: il testo ora è selezionabile e cercabile "
                  "(annullabile con Ctrl+Z)|OCR completato su {} pagine: il testo ora è "
                  "selezionabile e cercabile (annullabile con Ctrl+Z)",
                  result.pages_done),
           {QString::number(result.pages_done)}));
}
