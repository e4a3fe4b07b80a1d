#include "app/features/lifecycle/lifecycle_controller.h"

#include "app/features/forms/forms_controller.h"
#include "app/features/pages/pages_controller.h"
#include "app/user_message.h"
#include "core/document/document.h"
#include "core/export/bake.h"
#include "core/export/bake_output.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/platform/file_io.h"
#include "core/project/project.h"
#include "ui/editor/editor.h"
#include "ui/organizer/organizer.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>

namespace {

const char* OPEN_FILTER =
    "PDF e progetti (*.pdf *.morvena);;Documenti PDF (*.pdf);;Progetti Morvena (*.morvena)";
const char* PROJ_FILTER = "Progetti Morvena (*.morvena)";
const QStringList IMG_EXT = {".png", ".jpg", ".jpeg", ".bmp", ".gif", ".webp"};

QString lower_suffix(const QString& path) {
  const QString name = QFileInfo(path).fileName().toLower();
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : name.mid(dot);
}

} // namespace

LifecycleController::LifecycleController(DocumentHost& host, PagesController& pages,
                                         FormsController& forms, QObject* parent)
    : Controller(host, parent), pages_(pages), forms_(forms) {
  using K = QKeySequence;
  actions_.open = command(
      "Apri…", "open", K("Ctrl+O"), "Apri", [this] { action_open(); }, false);
  actions_.save = command(
      "Salva progetto", "save", K("Ctrl+S"), "Salva", [this] { action_save(); }, true);
  actions_.save_as = command(
      "Salva progetto con nome…", "save", K("Ctrl+Shift+S"), {}, [this] { action_save_as(); },
      true);
  actions_.export_pdf = command(
      "Esporta PDF…", "export", K("Ctrl+E"), "Esporta", [this] { action_export(); }, true);
  actions_.export_images = command(
      "Esporta pagine come immagini…", {}, {}, {}, [this] { action_export_images(); }, true);
  actions_.recent = new QMenu("Apri recenti", host.window_widget());
  update_recent_menu();
  connect(&host.organizer(), &OrganizerView::filesDropped, this,
          &LifecycleController::handle_dropped);
}

QList<MenuEntry> LifecycleController::menu_entries() const {
  return {
      {MenuId::File, 0, 0, actions_.open},        {MenuId::File, 0, 1, nullptr, actions_.recent},
      {MenuId::File, 10, 0, actions_.save},       {MenuId::File, 10, 1, actions_.save_as},
      {MenuId::File, 20, 0, actions_.export_pdf}, {MenuId::File, 20, 1, actions_.export_images}};
}

QList<ToolbarEntry> LifecycleController::toolbar_entries() const {
  return {{10, 0, actions_.open}, {10, 1, actions_.save}, {10, 2, actions_.export_pdf}};
}

FileNameWords LifecycleController::file_words() {
  FileNameWords words;
  words.project = ::tr("progetto.morvena");
  words.document = ::tr("documento");
  words.filled = ::tr("_compilato.pdf");
  words.page = ::tr("_pagina_");
  return words;
}

void LifecycleController::action_open() {
  const QString path =
      dialogs_.open_file(host().window_widget(), ::tr("Apri"), QString(), ::tr(OPEN_FILTER));
  if (!path.isEmpty())
    open_path(path);
}

void LifecycleController::open_path(const QString& given) {
  // Stored and shown as absolute: a path relative to the folder the program started in means
  // nothing once it runs from another one (the recent files, the project saved back).
  const QString path = given.isEmpty() ? given : QFileInfo(given).absoluteFilePath();
  if (!confirm_discard())
    return;
  QWidget* parent = host().window_widget();
  const QString filename = QFileInfo(path).fileName();
  try {
    if (is_project_path(path)) {
      // The project of a protected PDF keeps its working copy protected: the same question.
      LoadedProject project;
      if (!ask_until_open(filename, [&](const QString& password) {
            project = load_project(path, project_unpack_budget(), password);
          }))
        return;
      host().adopt_document(std::move(project.doc));
      host().assets() = std::move(project.assets);
      host().set_project_path(path);
    } else {
      std::unique_ptr<PdfDocument> fresh;
      if (!ask_until_open(filename, [&](const QString& password) {
            auto opened = std::make_unique<PdfDocument>();
            opened->open_pdf(path, password);
            fresh = std::move(opened);
          }))
        return;
      host().adopt_document(std::move(fresh));
      host().assets().clear();
      host().set_project_path(std::nullopt);
    }
  } catch (...) {
    QMessageBox::critical(
        parent, ::tr("Errore di apertura"),
        fill(::tr("Impossibile aprire il file:\n{}"), {user_message(std::current_exception())}));
    return;
  }

  const PdfDocument& doc = host().document();
  remember_recent(path);
  host().mark_clean();
  host().show_view(DocumentHost::kOrganizer);
  host().show_status(fill(::tr_n("Aperto: {} — {} pagina|Aperto: {} — {} pagine", doc.page_count()),
                          {filename, QString::number(doc.page_count())}));
  if (doc.signature_count() > 0)
    host().show_status(
        ::tr("Il documento contiene firme digitali: modificarlo o esportarlo le invaliderà."));

  host().announce_opened();
  const QStringList warnings = doc.opening_warnings();
  if (!warnings.isEmpty()) {
    QMessageBox::warning(
        parent, ::tr("Documento danneggiato"),
        fill(::tr("«{}» era danneggiato ed è stato recuperato: potrebbero mancare pagine o parti "
                  "di contenuto.\n\nControlla il documento prima di lavorarci, e in ogni caso "
                  "salva il risultato con un nome nuovo.\n\nDettaglio tecnico:\n{}"),
             {filename, warnings.mid(0, 5).join(QLatin1Char('\n'))}));
  }
}

bool LifecycleController::ask_until_open(const QString& filename,
                                         const std::function<void(const QString&)>& open) {
  QString password;
  for (int attempts = 0;;) {
    try {
      open(password);
      return true;
    } catch (const PasswordError&) {
      // The prompt comes back, saying that the last password was wrong.
      const std::optional<QString> answer =
          dialogs_.password(host().window_widget(), filename, attempts++ > 0);
      if (!answer)
        return false;
      password = *answer;
    }
  }
}

bool LifecycleController::action_save() {
  if (!host().document().is_open())
    return false;
  if (!host().project_path())
    return action_save_as();
  const QString path = *host().project_path();
  // Text being typed is committed first, so that what is saved is also what the undo history
  // calls clean.
  host().editor().commit_typing();
  host().sync_editor();
  try {
    save_project(path, host().document(), used_assets(host().document().pages(), host().assets()));
  } catch (...) {
    QMessageBox::critical(
        host().window_widget(), ::tr("Errore"),
        fill(::tr("Salvataggio non riuscito:\n{}"), {user_message(std::current_exception())}));
    return false;
  }
  host().mark_clean();
  host().show_status(
      fill(::tr("Progetto salvato: {} — per creare il PDF finale da inviare usa «Esporta» "
                "(Ctrl+E)"),
           {path}),
      10000);
  remember_recent(path);
  return true;
}

bool LifecycleController::action_save_as() {
  if (!host().document().is_open())
    return false;
  const QString path = dialogs_.save_file(
      host().window_widget(), ::tr("Salva progetto"),
      project_name_proposal(host().document().source_name(), file_words()), ::tr(PROJ_FILTER));
  if (path.isEmpty())
    return false;
  // The new path becomes the project's only once the save has worked: after a failure the next
  // save must ask again rather than silently retry a path that could not be written.
  const std::optional<QString> previous = host().project_path();
  host().set_project_path(path);
  if (action_save())
    return true;
  host().set_project_path(previous);
  host().update_title();
  return false;
}

bool LifecycleController::confirm_discard() {
  if (!host().is_dirty() || !host().document().is_open())
    return true;
  const auto answer =
      QMessageBox::question(host().window_widget(), ::tr("Modifiche non salvate"),
                            ::tr("Ci sono modifiche non salvate. Vuoi salvare il progetto?"),
                            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
  if (answer == QMessageBox::Discard)
    return true;
  if (answer == QMessageBox::Save)
    return action_save();
  return false;
}

void LifecycleController::remember_recent(const QString& path) {
  QSettings& settings = host().settings();
  settings.setValue(QStringLiteral("recent"),
                    push_recent(settings.value(QStringLiteral("recent")).toStringList(), path));
  update_recent_menu();
}

void LifecycleController::update_recent_menu() {
  actions_.recent->clear();
  for (const QString& path : host().settings().value(QStringLiteral("recent")).toStringList()) {
    if (!QFileInfo::exists(path))
      continue;
    QAction* a = actions_.recent->addAction(QFileInfo(path).fileName());
    a->setToolTip(path);
    connect(a, &QAction::triggered, this, [this, path] { open_path(path); });
  }
}

void LifecycleController::handle_dropped(const QStringList& paths) {
  // Files to insert are gathered in drop order and go in as one run, so that each follows the
  // one before it; a project or the first PDF without a document is opened on the way.
  QStringList to_insert;
  const auto flush = [this, &to_insert] {
    pages_.insert_files_in_order(to_insert);
    to_insert.clear();
  };
  for (const QString& path : paths) {
    const QString ext = lower_suffix(path);
    if (ext == QLatin1String(".morvena")) {
      flush();
      open_path(path);
    } else if (ext == QLatin1String(".pdf")) {
      if (host().document().is_open())
        to_insert << path;
      else
        open_path(path);
    } else if (IMG_EXT.contains(ext)) {
      if (host().document().is_open())
        to_insert << path;
      else
        host().show_status(::tr("Apri prima un PDF, poi trascina le immagini da inserire"));
    }
  }
  flush();
}

// --- the work leaving the program ---------------------------------------------------------

void LifecycleController::action_export() {
  PdfDocument& doc = host().document();
  if (!doc.is_open() || !host().ready_for_output())
    return;
  QWidget* parent = host().window_widget();
  const QString path =
      dialogs_.save_file(parent, ::tr("Esporta PDF"),
                         export_name_proposal(doc.source_name(), file_words()), ::tr(PDF_FILTER));
  if (path.isEmpty())
    return;
  host().sync_editor();

  bool form = true;
  if (!fields_per_page(doc).isEmpty()) {
    QMessageBox box(QMessageBox::Question, ::tr("Campi del modulo"),
                    ::tr("Il documento contiene campi di modulo.\n\nVuoi un PDF compilabile, o un "
                         "PDF fermo con i valori già scritti dentro?"),
                    QMessageBox::NoButton, parent);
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

  // A signed document whose form was only filled keeps its signatures: the values go after
  // the file as it was opened. Anything else is a rewrite, which breaks them (said first).
  std::optional<QByteArray> appended;
  try {
    if (form)
      appended = forms_.signed_fill_export();
  } catch (...) {
    QMessageBox::critical(
        parent, ::tr("Errore"),
        fill(::tr("Esportazione non riuscita:\n{}"), {user_message(std::current_exception())}));
    return;
  }
  if (!appended && !host().accept_broken_signatures())
    return;
  QStringList warnings;
  try {
    if (appended)
      write_file_atomic(path, *appended);
    else
      warnings = bake_pdf(doc, path, host().assets(), form);
  } catch (...) {
    QMessageBox::critical(
        parent, ::tr("Errore"),
        fill(::tr("Esportazione non riuscita:\n{}"), {user_message(std::current_exception())}));
    return;
  }
  if (!warnings.isEmpty())
    QMessageBox::warning(parent, ::tr("Esportato con avvisi"), warnings.join(QLatin1Char('\n')));
  host().show_status(host().written_note(fill(::tr("PDF esportato: {}"), {path})));
  const auto answer = QMessageBox::question(
      parent, ::tr("PDF esportato"), fill(::tr("PDF creato:\n{}\n\nVuoi aprirlo adesso?"), {path}),
      QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
  // In this window, where the user can look at it at once (the unsaved work is asked about
  // first); the system's viewer may be missing or may not be a PDF reader at all.
  if (answer == QMessageBox::Yes)
    open_path(path);
}

void LifecycleController::action_export_images() {
  if (!host().require_doc() || !host().ready_for_output())
    return;
  QWidget* parent = host().window_widget();
  const auto options = dialogs_.image_options(parent);
  if (!options)
    return;
  const QString folder = dialogs_.folder(parent, ::tr("Cartella di destinazione"));
  if (folder.isEmpty())
    return;
  const FileNameWords words = file_words();
  const QString base = image_base_name(host().project_path().value_or(QString()),
                                       host().document().source_name(), words);

  QProgressDialog progress(::tr("Esportazione immagini…"), ::tr("Annulla", "cancel"), 0,
                           host().document().page_count(), parent);
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(0);
  int written = 0;
  try {
    const QByteArray baked = host().baked_copy();
    written = export_page_images(
        baked, folder, base, options->first, options->second,
        [&progress](int done, int) {
          progress.setValue(done);
          return !progress.wasCanceled();
        },
        words.page);
  } catch (...) {
    progress.setValue(progress.maximum());
    QMessageBox::critical(parent, ::tr("Errore"),
                          fill(::tr("Esportazione immagini non riuscita:\n{}"),
                               {user_message(std::current_exception())}));
    return;
  }
  progress.setValue(progress.maximum());
  host().show_status(
      fill(::tr_n("{} pagina esportata come {} in {}|{} pagine esportate come {} in {}", written),
           {QString::number(written), options->first, folder}));
}
