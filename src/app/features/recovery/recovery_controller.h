// Unsaved work kept safe: the autosave writes it to the recovery folder while it lasts, and at
// the next start the work of runs that did not end cleanly is offered back.
#pragma once

#include "app/features/recovery/autosave.h"
#include "app/features/recovery/recovery_dialogs.h"
#include "app/shell/feature_controller.h"

#include <memory>

class LifecycleController;

class RecoveryController : public FeatureController {
  Q_OBJECT
public:
  // Recovered work replaces the current one only once `lifecycle` agreed to discard it.
  RecoveryController(DocumentHost& host, LifecycleController& lifecycle, QObject* parent);
  ~RecoveryController() override;

  RecoveryDialogs& dialogs() { return dialogs_; }
  Autosave& autosave() { return *autosave_; }

  // Offers the work that runs which did not end cleanly left in the recovery folder, newest
  // first ("Recuperare il lavoro non salvato di «{}» del {}?"). Yes opens it as unsaved work
  // (no project path) and stops; No removes it and asks about the next.
  void offer_recovery();

  void document_replaced() override { autosave_->document_replaced(); }
  void work_changed() override { autosave_->note_change(); }
  void work_clean() override { autosave_->work_clean(); }

private:
  // The unsaved work to write now, or nothing without any.
  std::optional<Autosave::State> autosave_state();

  LifecycleController& lifecycle_;
  RecoveryDialogs dialogs_;
  std::unique_ptr<Autosave> autosave_;
};
