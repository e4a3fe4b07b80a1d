// Moving whole documents in and out: opening (password loop, repaired files), adopting the
// new content, saving projects, splitting. Export, printing and page insertion live beside
// the features they rest on.
#include "app/main_window.h"
#include "app/user_message.h"
#include "core/document/doc_backend.h"
#include "core/document/lifecycle_names.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/platform/log.h"
#include "core/project/project.h"
#include "core/render/render_service.h"
#include "ui/commands/page_commands.h"
#include "ui/dialogs/lifecycle_dialogs.h"
#include "ui/editor/compare_boxes.h"
#include "ui/organizer/organizer.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QStatusBar>
#include <QUndoStack>
#include <algorithm>

namespace {

// These are translation keys, kept as plain strings and passed through ::tr where each dialog is
// opened, so they follow the current language.
const char* OPEN_FILTER =
    "PDF e progetti (*.pdf *.morvena);;Documenti PDF (*.pdf);;Progetti Morvena (*.morvena)";
const char* PDF_FILTER = "Documenti PDF (*.pdf)";
const char* PROJ_FILTER = "Progetti Morvena (*.morvena)";

} // namespace

// Fills the dialogs_ slots through which the actions ask for paths, passwords and options. A
// cancelled path dialog gives an empty string or list; the optional results give nullopt. Callers
// treat these as "stop, change nothing".
void MainWindow::install_default_dialogs() {
  dialogs_.open_file = [](QWidget* parent, const QString& title, const QString& dir,
                          const QString& filter) {
    return QFileDialog::getOpenFileName(parent, title, dir, filter);
  };
  dialogs_.open_files = [](QWidget* parent, const QString& title, const QString& filter) {
    return QFileDialog::getOpenFileNames(parent, title, QString(), filter);
  };
  dialogs_.save_file = [](QWidget* parent, const QString& title, const QString& proposal,
                          const QString& filter) {
    return QFileDialog::getSaveFileName(parent, title, proposal, filter);
  };
  dialogs_.password = [](QWidget* parent, const QString& filename,
                         bool wrong) -> std::optional<QString> {
    AskPasswordDialog dlg(filename, parent);
    dlg.set_wrong(wrong);
    // nullopt keeps Cancel apart from an empty password, which is a valid answer.
    if (dlg.exec() != QDialog::Accepted)
      return std::nullopt;
    return dlg.password();
  };
  dialogs_.folder = [](QWidget* parent, const QString& title) {
    return QFileDialog::getExistingDirectory(parent, title);
  };
  dialogs_.image_options = [](QWidget* parent) -> std::optional<std::pair<QString, int>> {
    ImageExportDialog dlg(parent);
    if (dlg.exec() != QDialog::Accepted)
      return std::nullopt;
    // The order matters: action_export_images passes the first as the format and the second as the
    // resolution.
    return std::make_pair(dlg.fmt(), dlg.dpi());
  };
  dialogs_.integer = [](QWidget* parent, const QString& title, const QString& label, int value,
                        int min, int max) -> std::optional<int> {
    bool ok = false;
    // On Cancel getInt still returns a number, so only the flag tells whether the user confirmed.
    const int v = QInputDialog::getInt(parent, title, label, value, min, max, 1, &ok);
    if (!ok)
      return std::nullopt;
    return v;
  };
  dialogs_.recover = [](QWidget* parent, const QString& question) {
    return QMessageBox::question(parent, ::tr("Recupero del lavoro"), question,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) == QMessageBox::Yes;
  };
  // The remaining slots are filled by their own installers, the print dialog among them.
  install_tool_dialogs();
  install_decoration_dialogs();
  install_signing_dialog();
  install_print_dialog();
}

void MainWindow::action_open() {
  const QString path = dialogs_.open_file(this, ::tr("Apri"), QString(), ::tr(OPEN_FILTER));
  if (!path.isEmpty())
    open_path(path);
}

// The new file is read completely before adopt_document replaces anything, so a read error or a
// cancelled password prompt leaves the current document in place.
void MainWindow::open_path(const QString& path) {
  if (!confirm_discard())
    return;
  const QString filename = QFileInfo(path).fileName();
  try {
    if (is_project_path(path)) {
      LoadedProject project = load_project(path);
      adopt_document(std::move(project.doc));
      *assets_ = std::move(project.assets);
      project_path_ = path;
    } else {
      QString password;
      int attempts = 0;
      std::unique_ptr<PdfDocument> fresh;
      for (;;) {
        // Each attempt starts from a new object, so nothing of a failed opening is carried into
        // the next one. The first attempt uses an empty password; errors other than PasswordError
        // leave the loop for the outer catch.
        fresh = std::make_unique<PdfDocument>();
        try {
          fresh->open_pdf(path, password);
          break;
        } catch (const PasswordError&) {
          // The prompt comes back, saying that the last password was wrong.
          const std::optional<QString> answer = dialogs_.password(this, filename, attempts++ > 0);
          if (!answer)
            return;
          password = *answer;
        }
      }
      adopt_document(std::move(fresh));
      // A plain PDF brings no project assets and no project path, so the first save goes through
      // action_save_as.
      assets_->clear();
      project_path_.reset();
    }
  } catch (...) {
    QMessageBox::critical(
        this, ::tr("Errore di apertura"),
        fill(::tr("Impossibile aprire il file:\n{}"), {user_message(std::current_exception())}));
    return;
  }

  remember_recent(path);
  // Comes after the document has been adopted, so the newly opened content is what counts as
  // saved.
  mark_clean();
  show_view(0);
  statusBar()->showMessage(
      fill(::tr_n("Aperto: {} — {} pagina|Aperto: {} — {} pagine", document_.page_count()),
           {filename, QString::number(document_.page_count())}));
  // Reset for each opened document, so that accept_broken_signatures can ask again.
  signatures_warned_ = false;
  if (document_.signature_count() > 0)
    statusBar()->showMessage(
        ::tr("Il documento contiene firme digitali: modificarlo o esportarlo le invaliderà."));

  announce_form();
  const QStringList warnings = document_.opening_warnings();
  if (!warnings.isEmpty()) {
    // At most the first five technical details are shown, to keep the box readable.
    QMessageBox::warning(
        this, ::tr("Documento danneggiato"),
        fill(::tr("«{}» era danneggiato ed è stato recuperato: potrebbero mancare pagine o parti "
                  "di contenuto.\n\nControlla il documento prima di lavorarci, e in ogni caso "
                  "salva il risultato con un nome nuovo.\n\nDettaglio tecnico:\n{}"),
             {filename, warnings.mid(0, 5).join(QLatin1Char('\n'))}));
  }
}

// Needs a document that is already loaded, and runs in a fixed order: let go of the old pages,
// drop what refers to them, swap the content, then rebuild what is shown.
void MainWindow::adopt_document(std::unique_ptr<PdfDocument> fresh) {
  // Must come first, while document_ still holds the pages the editor is working on.
  editor_sync_and_release();
  // The recorded steps belong to the old content; undoing one after the swap would apply it to the
  // wrong document.
  overlay_stack_->clear();
  page_stack_->clear();

  compare_boxes_->clear(); // they belong to the pages of the document being replaced
  autosave_->document_replaced();
  // The content moves into the existing document_ object, so the pointers to it held by the
  // editor's tools stay valid. The old backend comes back and is closed here; it is null when
  // there was none.
  std::unique_ptr<DocBackend> replaced = document_.take_content_of(*fresh);
  if (replaced)
    replaced->close();

  // The render service learns of the new content and the old cache is emptied before the organizer
  // refreshes, so that cards are not drawn from the replaced document.
  render_->sync_document(&document_);
  organizer_->clear_cache();
  organizer_->refresh();
  signed_warning_shown_ = false;
  refresh_form_fields();
}

// Returns true only once the project has been written. Without a project path it hands over to
// action_save_as, which sets one and calls back here, so the two calls end after one round.
bool MainWindow::action_save() {
  if (!document_.is_open())
    return false;
  if (!project_path_)
    return action_save_as();
  // Text being typed is committed first, so that what is saved is also what the undo
  // history calls clean.
  editor_commit_typing();
  editor_sync();
  try {
    save_project(*project_path_, document_, used_assets(document_.pages(), *assets_));
  } catch (...) {
    QMessageBox::critical(
        this, ::tr("Errore"),
        fill(::tr("Salvataggio non riuscito:\n{}"), {user_message(std::current_exception())}));
    return false;
  }
  // Reached only after a successful write; a failed save leaves the document marked as changed.
  mark_clean();
  statusBar()->showMessage(
      fill(::tr("Progetto salvato: {} — per creare il PDF finale da inviare usa «Esporta» "
                "(Ctrl+E)"),
           {*project_path_}),
      10000);
  remember_recent(*project_path_);
  return true;
}

bool MainWindow::action_save_as() {
  if (!document_.is_open())
    return false;
  const QString path = dialogs_.save_file(
      this, ::tr("Salva progetto"), project_name_proposal(document_.source_name(), file_words()),
      ::tr(PROJ_FILTER));
  if (path.isEmpty())
    return false;
  // The new path becomes the project's only once the save has worked: after a failure the
  // next save must ask again rather than silently retry a path that could not be written.
  const std::optional<QString> previous = project_path_;
  // Set before the call because action_save writes to project_path_.
  project_path_ = path;
  if (action_save())
    return true;
  project_path_ = previous;
  update_title();
  return false;
}

void MainWindow::action_split() {
  if (!require_doc())
    return;
  const int n = document_.page_count();
  if (n < 2)
    return;
  // The range starts at 2 and ends at the last page, so each part gets at least one page.
  const std::optional<int> k = dialogs_.integer(
      this, ::tr("Dividi documento"),
      fill(::tr("Dividi prima della pagina (2–{}):"), {QString::number(n)}), 2, 2, n);
  if (!k)
    return;
  const QString first =
      dialogs_.save_file(this, ::tr("Salva prima parte"), ::tr("parte1.pdf"), ::tr(PDF_FILTER));
  if (first.isEmpty())
    return;
  const QString second = split_second_path(first, QFileInfo(::tr("parte1.pdf")).completeBaseName());
  // The save dialog confirmed only the first name: ask before replacing the second.
  if (QFileInfo::exists(second) &&
      QMessageBox::question(
          this, ::tr("Dividi documento"),
          fill(::tr("Il file «{}» esiste già. Vuoi sostituirlo?"), {QFileInfo(second).fileName()}),
          QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
    return;
  // Asked after the other questions and before any writing, so a refusal leaves no file behind.
  if (!accept_broken_signatures())
    return;
  try {
    editor_sync();
    // The user's number counts from 1 and split_at from 0: with 10 pages and the answer 4, index 3
    // puts pages 1–3 in the first file and 4–10 in the second.
    document_.split_at(*k - 1, first, second);
  } catch (...) {
    QMessageBox::critical(
        this, ::tr("Errore"),
        fill(::tr("Divisione non riuscita:\n{}"), {user_message(std::current_exception())}));
    return;
  }
  statusBar()->showMessage(
      written_note(fill(::tr("Documento diviso: {} + {}"),
                        {QFileInfo(first).fileName(), QFileInfo(second).fileName()})));
}

void MainWindow::action_merge() {
  if (!require_doc())
    return;
  // A cancelled dialog gives an empty list, on which insert_files_in_order returns at once. The
  // files go in after the last selected page, in the order of the list.
  insert_files_in_order(dialogs_.open_files(this, ::tr("Unisci PDF"), ::tr(PDF_FILTER)));
}

void MainWindow::action_insert_image() {
  if (!require_doc())
    return;
  insert_files_in_order(dialogs_.open_files(
      this, ::tr("Inserisci immagini"), ::tr("Immagini (*.png *.jpg *.jpeg *.bmp *.gif *.webp)")));
}

void MainWindow::action_extract() {
  if (!require_doc())
    return;
  QList<int> indices = organizer_->selected_indices();
  // The selection may come in another order; sorting makes the extracted pages follow the
  // document, so indices 5 and 2 are written as 2, 5.
  std::sort(indices.begin(), indices.end());
  if (indices.isEmpty()) {
    QMessageBox::information(this, ::tr("Estrai pagine"),
                             ::tr("Seleziona prima le pagine da estrarre."));
    return;
  }
  const QString path =
      dialogs_.save_file(this, ::tr("Estrai pagine in"), ::tr("estratto.pdf"), ::tr(PDF_FILTER));
  if (path.isEmpty())
    return;
  if (!accept_broken_signatures())
    return;
  try {
    editor_sync();
    document_.extract_pages(indices, path);
  } catch (...) {
    QMessageBox::critical(
        this, ::tr("Errore"),
        fill(::tr("Estrazione non riuscita:\n{}"), {user_message(std::current_exception())}));
    return;
  }
  statusBar()->showMessage(
      written_note(fill(::tr_n("{} pagina estratta in {}|{} pagine estratte in {}", indices.size()),
                        {QString::number(indices.size()), QFileInfo(path).fileName()})));
}

// Runs a change over the whole file's bytes and records it as one undo step holding the bytes
// before and after. The transform gets a snapshot, so if it throws, nothing is recorded, the
// document is unchanged and the result is false. The title names the step and both messages.
bool MainWindow::apply_doc_op(const std::function<QByteArray(const QByteArray&)>& transform,
                              const QString& title) {
  const QByteArray before = document_.tobytes();
  QByteArray after;
  try {
    after = transform(before);
    push_page_cmd(page_stack_, std::make_unique<ReplaceDocCmd>(organizer_, before, after, title));
  } catch (...) {
    QMessageBox::critical(
        this, ::tr("Errore"),
        fill(::tr("{} non riuscita:\n{}"), {title, user_message(std::current_exception())}));
    return false;
  }
  // The page open in the editor was drawn from the earlier bytes, so it must be drawn again.
  editor_refresh_current_page();
  statusBar()->showMessage(fill(::tr("{}: fatto (annullabile con Ctrl+Z)"), {title}));
  return true;
}

// True means the caller may go on, at once when there are no signatures. The question appears at
// most once for each opened document, so callers should ask only when they are ready to write.
bool MainWindow::accept_broken_signatures() {
  if (document_.signature_count() <= 0 || signatures_warned_)
    return true;
  signatures_warned_ = true;
  return QMessageBox::warning(
             this, ::tr("Firme digitali"),
             ::tr("Questa operazione invaliderà le firme digitali del documento. Continuare?"),
             QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

// Used by the messages for export, split and extraction; the text is returned unchanged unless the
// source was encrypted.
QString MainWindow::written_note(const QString& text) const {
  return document_.source_encrypted() ? fill(::tr("{} (protetto come l'originale)"), {text}) : text;
}
