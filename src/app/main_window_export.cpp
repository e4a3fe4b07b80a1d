// The work leaving the program as PDF, images or paper: export with the overlays drawn in,
// the baked copy, pages as images, printing.
#include "app/main_window.h"
#include "app/user_message.h"
#include "core/document/lifecycle_names.h"
#include "core/export/bake.h"
#include "core/export/bake_output.h"
#include "core/i18n/i18n.h"
#include "core/platform/log.h"
#include "core/platform/shell_open.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>

void MainWindow::action_export() {
  if (!document_.is_open())
    return;
  const QString path = dialogs_.save_file(
      this, ::tr("Esporta PDF"), export_name_proposal(document_.source_name(), file_words()),
      ::tr("Documenti PDF (*.pdf)"));
  if (path.isEmpty())
    return;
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
    if (box.clickedButton() == flat)
      form = false;
    else if (box.clickedButton() != fillable)
      return;
  }

  if (!accept_broken_signatures())
    return;
  QStringList warnings;
  try {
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
  if (answer == QMessageBox::Yes && !open_file(path))
    statusBar()->showMessage(fill(::tr("Impossibile aprire il file: {}"), {path}));
}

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
    const QByteArray baked = baked_tmp();
    written = export_page_images(
        baked, folder, base, options->first, options->second,
        [&progress](int done, int) {
          progress.setValue(done);
          return !progress.wasCanceled();
        },
        words.page);
  } catch (...) {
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

FileNameWords MainWindow::file_words() {
  FileNameWords words;
  words.project = ::tr("progetto.morvena");
  words.document = ::tr("documento");
  words.filled = ::tr("_compilato.pdf");
  words.page = ::tr("_pagina_");
  return words;
}

void MainWindow::action_print() {
  if (!require_doc())
    return;
  QString path;
  try {
    path = write_print_file(baked_tmp());
  } catch (...) {
    QMessageBox::critical(
        this, ::tr("Errore"),
        fill(::tr("Stampa non riuscita:\n{}"), {user_message(std::current_exception())}));
    return;
  }
  if (print_file(path)) {
    statusBar()->showMessage(::tr("Inviato alla stampa"));
  } else if (open_file(path)) {
    statusBar()->showMessage(::tr("Aperto il PDF: stampa dal visualizzatore (Ctrl+P)"));
  } else {
    QMessageBox::warning(this, ::tr("Stampa"),
                         fill(::tr("Impossibile avviare la stampa. PDF salvato in:\n{}"), {path}));
  }
}
