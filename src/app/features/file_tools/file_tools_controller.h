// The file tools: "Comprimi PDF…", "Proteggi con password…" and "Rimuovi password da un PDF…".
// Compression and protection write a new file from the baked copy; the working copy and its
// undo history are never touched; unprotecting works on a file chosen on disk. Passwords are
// passed on, never logged or shown.
#pragma once

#include "app/features/file_tools/file_tools_dialogs.h"
#include "app/shell/feature_controller.h"

// The commands of the file tools.
struct FileToolsActions {
  QAction *compress = nullptr, *protect = nullptr, *unprotect = nullptr;
};

class FileToolsController : public Controller<FileToolsActions, FileToolsDialogs> {
  Q_OBJECT
public:
  FileToolsController(DocumentHost& host, QObject* parent);

  void action_compress();
  void action_protect();
  void action_unprotect();

  QList<MenuEntry> menu_entries() const override;
};
