// The file tools: "Comprimi PDF…", "Proteggi con password…" and "Rimuovi password da un PDF…".
// Compression and protection write a new file from the baked copy; the working copy and its
// undo history are never touched; unprotecting works on a file chosen on disk. Passwords are
// passed on, never logged or shown.
#pragma once

#include "app/features/file_tools/file_tools_dialogs.h"
#include "app/shell/feature_controller.h"

class FileToolsController : public FeatureController {
  Q_OBJECT
public:
  FileToolsController(DocumentHost& host, QObject* parent);

  struct Actions {
    QAction *compress = nullptr, *protect = nullptr, *unprotect = nullptr;
  };
  const Actions& actions() const { return actions_; }
  FileToolsDialogs& dialogs() { return dialogs_; }

  void action_compress();
  void action_protect();
  void action_unprotect();

  QList<MenuEntry> menu_entries() const override;

private:
  Actions actions_;
  FileToolsDialogs dialogs_;
};
