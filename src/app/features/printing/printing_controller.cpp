/*
 * Carries one print job from the questions to the status message. The print dialog fills the
 * QPrinter and answers the scaling, the sequence of pages is then worked out from that printer and
 * the organizer's selection, and only after that are the document's bytes baked. Worker and window
 * share the printer, the bytes and the outcome by reference, so these locals must outlive run(). A
 * cancelled dialog or an empty sequence ends the job silently.
 */
#include "app/features/printing/printing_controller.h"

#include "app/user_message.h"
#include "core/document/document.h"
#include "core/i18n/i18n.h"
#include "core/platform/log.h"
#include "ui/dialogs/work_progress.h"
#include "ui/organizer/organizer.h"
#include "ui/print/print_pages.h"

#include <QAction>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrinter>
#include <exception>

PrintingController::PrintingController(DocumentHost& host, QObject* parent)
    : Controller(host, parent) {
  actions_.print = command(
      "Stampa…", {}, QKeySequence(QKeySequence::Print), {}, [this] { action_print(); }, true);
  // The shortcut must work in either view.
  host.window_widget()->addAction(actions_.print);
}

QList<MenuEntry> PrintingController::menu_entries() const {
  return {{MenuId::File, 30, 0, actions_.print}};
}

void PrintingController::action_print() {
  if (!host().require_doc() || !host().ready_for_output())
    return;
  const int page_count = host().document().page_count();
  // Only the organizer's selection counts: in any other view the list stays empty and the dialog
  // is told there is none.
  const QList<int> selection = host().current_view() == DocumentHost::kOrganizer
                                   ? host().organizer().selected_indices()
                                   : QList<int>();
  QPrinter printer(QPrinter::HighResolution);
  // Only the last suffix is cut: "report.v2.pdf" gives the job name "report.v2".
  printer.setDocName(QFileInfo(host().project_path().value_or(host().document().source_name()))
                         .completeBaseName());
  const std::optional<PrintScaling> scaling =
      dialogs_.print(host().window_widget(), printer, page_count, !selection.isEmpty());
  if (!scaling)
    return;
  const QList<int> sequence = print_sequence(printer, page_count, selection);
  if (sequence.isEmpty())
    return;
  QByteArray baked;
  try {
    baked = host().baked_copy();
  } catch (...) {
    QMessageBox::critical(
        host().window_widget(), ::tr("Errore"),
        fill(::tr("Stampa non riuscita:\n{}"), {user_message(std::current_exception())}));
    return;
  }

  // The pages are rendered and painted on a worker: the printing system's wait (the spooler
  // takes the job when painting ends) never holds the window.
  WorkProgress progress(::tr("Stampa in corso…"), ::tr("Stampa"), int(sequence.size()),
                        host().window_widget());
  // Filled by the worker, so it is read only after run() returned without a failure.
  PrintOutcome outcome;
  const std::exception_ptr failure = progress.run([&] {
    outcome = print_pdf_pages(
        baked, printer, sequence,
        [&](int done, int) {
          // One callback serves both directions: it posts the count done and answers false once
          // cancel was asked.
          progress.post_value(done);
          return !progress.cancel_requested();
        },
        *scaling);
  });

  if (failure) {
    warn(QStringLiteral("stampa non riuscita"));
    QMessageBox::critical(host().window_widget(), ::tr("Errore"),
                          fill(::tr("Stampa non riuscita:\n{}"), {user_message(failure)}));
    return;
  }
  host().show_status(outcome.cancelled ? ::tr("Stampa annullata") : ::tr("Inviato alla stampa"));
}
