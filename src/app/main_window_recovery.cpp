// Autosave of unsaved work and the offer to recover it at the next start.
#include "app/main_window.h"
#include "app/user_message.h"

#include "core/i18n/i18n.h"
#include "core/project/project.h"
#include "core/project/recovery.h"

#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>

std::optional<Autosave::State> MainWindow::autosave_state() {
  if (!document_.is_open() || !is_dirty())
    return std::nullopt;
  // The overlays as they are on screen, text being typed included (nothing is committed).
  editor_sync();
  Autosave::State state;
  state.doc = &document_;
  state.assets = used_assets(document_.pages(), *assets_);
  state.source = project_path_ ? *project_path_ : document_.source_name();
  state.name = QFileInfo(state.source).fileName();
  return state;
}

void MainWindow::offer_recovery() {
  for (const RecoveryEntry& entry : abandoned_sessions()) {
    const QString name = entry.name.isEmpty() ? QFileInfo(entry.source).fileName() : entry.name;
    const QString question = fill(::tr("Recuperare il lavoro non salvato di «{}» del {}?"),
                                  {name, QLocale().toString(entry.saved_at, QLocale::ShortFormat)});
    if (!dialogs_.recover(this, question)) {
      remove_session(entry);
      continue;
    }
    if (!confirm_discard())
      return;
    try {
      LoadedProject project = load_project(entry.archive_path);
      adopt_document(std::move(project.doc));
      *assets_ = std::move(project.assets);
    } catch (...) {
      QMessageBox::critical(
          this, ::tr("Errore di apertura"),
          fill(::tr("Impossibile aprire il file:\n{}"), {user_message(std::current_exception())}));
      // Never offered again, but kept for whoever wants to look at it.
      set_session_aside(entry);
      continue;
    }
    // Unsaved work under its old name: a save asks where, proposing that name.
    project_path_.reset();
    document_.set_source_name(entry.source.isEmpty() ? name : entry.source);
    mark_clean();
    mark_dirty();
    show_view(0);
    // The recovered work is in this run's own session before the old one goes.
    autosave_->save_now();
    autosave_->session().flush();
    remove_session(entry);
    return;
  }
}
