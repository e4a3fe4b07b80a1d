#include "app/features/recovery/recovery_controller.h"

#include "app/features/lifecycle/lifecycle_controller.h"
#include "app/user_message.h"
#include "core/document/document.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/project/project.h"
#include "core/project/recovery.h"

#include <QFileInfo>
#include <QMessageBox>

RecoveryController::RecoveryController(DocumentHost& host, LifecycleController& lifecycle,
                                       QObject* parent)
    : FeatureController(host, parent), lifecycle_(lifecycle),
      autosave_(std::make_unique<Autosave>([this] { return autosave_state(); })) {}

RecoveryController::~RecoveryController() = default;

std::optional<Autosave::State> RecoveryController::autosave_state() {
  PdfDocument& doc = host().document();
  if (!doc.is_open() || !host().is_dirty())
    return std::nullopt;
  // The overlays as they are on screen, text being typed included (nothing is committed).
  host().sync_editor();
  Autosave::State state;
  state.doc = &doc;
  state.assets = used_assets(doc.pages(), host().assets());
  state.source = host().project_path() ? *host().project_path() : doc.source_name();
  state.name = QFileInfo(state.source).fileName();
  return state;
}

void RecoveryController::offer_recovery() {
  QWidget* parent = host().window_widget();
  for (const RecoveryEntry& entry : abandoned_sessions()) {
    const QString name = entry.name.isEmpty() ? QFileInfo(entry.source).fileName() : entry.name;
    const QString question = fill(::tr("Recuperare il lavoro non salvato di «{}» del {}?"),
                                  {name, long_date_time(entry.saved_at)});
    if (!dialogs_.recover(parent, question)) {
      remove_session(entry);
      continue;
    }
    if (!lifecycle_.confirm_discard())
      return;
    try {
      // Unsaved work of a protected PDF was kept protected: its password opens it.
      LoadedProject project;
      if (!lifecycle_.ask_until_open(name, [&](const QString& password) {
            project = load_project(entry.archive_path, project_unpack_budget(), password);
          }))
        throw MorvenaError(::tr("Serve la password del documento per recuperarlo."));
      host().adopt_document(std::move(project.doc));
      host().assets() = std::move(project.assets);
    } catch (...) {
      QMessageBox::critical(
          parent, ::tr("Errore di apertura"),
          fill(::tr("Impossibile aprire il file:\n{}"), {user_message(std::current_exception())}));
      // Never offered again, but kept for whoever wants to look at it.
      set_session_aside(entry);
      continue;
    }
    // Unsaved work under its old name: a save asks where, proposing that name.
    host().set_project_path(std::nullopt);
    host().document().set_source_name(entry.source.isEmpty() ? name : entry.source);
    host().mark_clean();
    host().mark_dirty();
    host().show_view(DocumentHost::kOrganizer);
    // The recovered work is in this run's own session before the old one goes.
    autosave_->save_now();
    autosave_->session().flush();
    remove_session(entry);
    return;
  }
}
