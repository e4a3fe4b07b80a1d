// The work leaving the program as PDF, images or paper: export with the overlays drawn in,
// the baked copy, pages as images, printing through the system's print dialog.
#include "app/main_window.h"
#include "app/user_message.h"
#include "core/document/lifecycle_names.h"
#include "core/export/bake.h"
#include "core/export/bake_output.h"
#include "core/i18n/i18n.h"
#include "core/platform/log.h"
#include "core/platform/shell_open.h"
#include "ui/dialogs/work_progress.h"
#include "ui/print/print_pages.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <algorithm>
#include <exception>

// Export, image export and printing run in the same order: ask every question first, so that a
// cancelled dialog leaves nothing written, then commit the editor's work, bake the document with
// its overlays, and report in the status bar. PDF export bakes straight to the chosen path, while
// the image and print actions work from the bytes returned by baked_tmp. Baking errors are caught
// in each action and shown in a message box, so none leaves the slot.
void MainWindow::action_export() {
  if (!document_.is_open())
    return;
  const QString path = dialogs_.save_file(
      this, ::tr("Esporta PDF"), export_name_proposal(document_.source_name(), file_words()),
      ::tr("Documenti PDF (*.pdf)"));
  if (path.isEmpty())
    return;
  // Must precede the field check and the bake, because both read document_, not the editor's live
  // items.
  editor_sync();

  bool form = true;
  if (!fields_per_page(document_).isEmpty()) {
    QMessageBox box(QMessageBox::Question, ::tr("Campi del modulo"),
                    ::tr("Il documento contiene campi di modulo.\n\nVuoi un PDF compilabile, o un "
                         "PDF fermo con i valori già scritti dentro?"),
                    QMessageBox::NoButton, this);
    QPushButton* fillable = box.addButton(::tr("Compilabile"), QMessageBox::AcceptRole);
    QPushButton* flat = box.addButton(::tr("Appiattito"), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(fillable);
    box.exec();
    // Both choices have the accept role, so only the clicked button tells them apart. Cancel, or
    // closing the box, matches neither and ends the export before a file is written.
    if (box.clickedButton() == flat)
      form = false;
    else if (box.clickedButton() != fillable)
      return;
  }

  if (!accept_broken_signatures())
    return;
  QStringList warnings;
  try {
    // Problems that did not stop the export come back as text and are shown together, one per
    // line; a failure throws instead.
    warnings = bake_pdf(document_, path, *assets_, form);
  } catch (...) {
    QMessageBox::critical(
        this, ::tr("Errore"),
        fill(::tr("Esportazione non riuscita:\n{}"), {user_message(std::current_exception())}));
    return;
  }
  if (!warnings.isEmpty())
    QMessageBox::warning(this, ::tr("Esportato con avvisi"), warnings.join(QLatin1Char('\n')));
  statusBar()->showMessage(written_note(fill(::tr("PDF esportato: {}"), {path})));
  const auto answer = QMessageBox::question(
      this, ::tr("PDF esportato"), fill(::tr("PDF creato:\n{}\n\nVuoi aprirlo adesso?"), {path}),
      QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
  // The PDF already exists here, so a failure to open it only changes the status message.
  if (answer == QMessageBox::Yes && !open_file(path))
    statusBar()->showMessage(fill(::tr("Impossibile aprire il file: {}"), {path}));
}

// Call it on the window's thread, since it commits open edits in the editor first. Errors from
// baking pass to the caller, so both callers keep it inside a try block.
QByteArray MainWindow::baked_tmp() {
  editor_sync();
  return baked_copy(document_, *assets_);
}

void MainWindow::action_export_images() {
  if (!require_doc())
    return;
  const auto options = dialogs_.image_options(this);
  if (!options)
    return;
  const QString folder = dialogs_.folder(this, ::tr("Cartella di destinazione"));
  if (folder.isEmpty())
    return;
  const FileNameWords words = file_words();
  const QString base =
      image_base_name(project_path_.value_or(QString()), document_.source_name(), words);

  QProgressDialog progress(::tr("Esportazione immagini…"), ::tr("Annulla", "cancel"), 0,
                           document_.page_count(), this);
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(0);
  int written = 0;
  try {
    // Baked inside the try block, so that an error here closes the progress dialog and is reported
    // like an error while rendering.
    const QByteArray baked = baked_tmp();
    written = export_page_images(
        baked, folder, base, options->first, options->second,
        [&progress](int done, int) {
          // For a modal progress dialog setValue also processes events, which is how a click on
          // Cancel is noticed between two pages. Returning false asks the export to stop.
          progress.setValue(done);
          return !progress.wasCanceled();
        },
        words.page);
  } catch (...) {
    // Reaching the maximum resets and hides the dialog, so it does not stay open behind the error
    // message.
    progress.setValue(progress.maximum());
    QMessageBox::critical(this, ::tr("Errore"),
                          fill(::tr("Esportazione immagini non riuscita:\n{}"),
                               {user_message(std::current_exception())}));
    return;
  }
  progress.setValue(progress.maximum());
  statusBar()->showMessage(
      fill(::tr_n("{} pagina esportata come {} in {}|{} pagine esportate come {} in {}", written),
           {QString::number(written), options->first, folder}));
}

// Built anew on each call, so the words follow the language in force at that moment. The naming
// helpers receive them as arguments instead of translating by themselves.
FileNameWords MainWindow::file_words() {
  FileNameWords words;
  words.project = ::tr("progetto.morvena");
  words.document = ::tr("documento");
  words.filled = ::tr("_compilato.pdf");
  words.page = ::tr("_pagina_");
  return words;
}

void MainWindow::install_print_dialog() {
  dialogs_.print = [](QWidget* parent, QPrinter& printer, int page_count, bool has_selection) {
    QPrintDialog dlg(&printer, parent);
    dlg.setWindowTitle(::tr("Stampa"));
    // The lower bound of one page keeps the range valid: a count of 0 gives 1–1, not 1–0.
    dlg.setMinMax(1, std::max(page_count, 1));
    dlg.setOption(QAbstractPrintDialog::PrintSelection, has_selection);
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dlg.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    dlg.setOption(QAbstractPrintDialog::PrintToFile, true);
    // The user's choices are stored in the caller's printer, where action_print reads them once
    // this returns true.
    return dlg.exec() == QDialog::Accepted;
  };
}

void MainWindow::action_print() {
  if (!require_doc())
    return;
  const int page_count = document_.page_count();
  // Selected cards count only while the organizer is the current view; from any other view the
  // dialog does not offer to print the selection.
  const QList<int> selection = current_view() == 0 ? organizer_selected_indices() : QList<int>();
  QPrinter printer(QPrinter::HighResolution);
  // Only the last suffix is dropped: "report.v2.pdf" becomes "report.v2".
  printer.setDocName(QFileInfo(project_path_.value_or(document_.source_name())).completeBaseName());
  if (!dialogs_.print(this, printer, page_count, !selection.isEmpty()))
    return;
  const QList<int> sequence = print_sequence(printer, page_count, selection);
  if (sequence.isEmpty())
    return;
  QByteArray baked;
  try {
    // Done before the worker starts, because committing the editor's work touches widgets, which
    // belong to this thread.
    baked = baked_tmp();
  } catch (...) {
    QMessageBox::critical(
        this, ::tr("Errore"),
        fill(::tr("Stampa non riuscita:\n{}"), {user_message(std::current_exception())}));
    return;
  }

  // The pages are rendered and painted on a worker: the printing system's wait (the spooler
  // takes the job when painting ends) never holds the window.
  WorkProgress progress(::tr("Stampa in corso…"), ::tr("Stampa"), int(sequence.size()), this);
  PrintOutcome outcome;
  // An exception from the worker comes back as a pointer, not as a throw, and is reported below on
  // the window's thread. The lambda captures locals by reference, so they must outlive the run.
  const std::exception_ptr failure = progress.run([&] {
    outcome = print_pdf_pages(baked, printer, sequence, [&](int done, int) {
      progress.post_value(done);
      return !progress.cancel_requested();
    });
  });

  if (failure) {
    warn(QStringLiteral("stampa non riuscita"));
    QMessageBox::critical(this, ::tr("Errore"),
                          fill(::tr("Stampa non riuscita:\n{}"), {user_message(failure)}));
    return;
  }
  // Cancelling is a normal outcome, not a failure, so it gets only a status message.
  statusBar()->showMessage(outcome.cancelled ? ::tr("Stampa annullata")
                                             : ::tr("Inviato alla stampa"));
}
