// Moving whole documents in and out: opening (the password loop, repaired files), the recent
// files, saving projects, the export with the overlays drawn in, pages as images, and files
// dropped on the window. The file opened is never written.
#pragma once

#include "app/features/lifecycle/lifecycle_dialogs.h"
#include "app/shell/feature_controller.h"
#include "core/document/lifecycle_names.h"

#include <functional>

class FormsController;
class PagesController;

// The commands of the document lifecycle.
struct LifecycleActions {
  QAction *open = nullptr, *save = nullptr, *save_as = nullptr, *export_pdf = nullptr;
  QAction* export_images = nullptr;
  QMenu* recent = nullptr; // "Apri recenti"
};

class LifecycleController : public Controller<LifecycleActions, LifecycleDialogs> {
  Q_OBJECT
public:
  // Dropped files to insert go through `pages`; the export of a signed form that was only
  // filled comes from `forms`.
  LifecycleController(DocumentHost& host, PagesController& pages, FormsController& forms,
                      QObject* parent);

  // Opens a PDF (asking for its password as long as it is needed) or a ".morvena" project.
  // Asks before discarding unsaved work. A failure shows "Impossibile aprire il file:\n{}" and
  // leaves the current document as it was.
  void open_path(const QString& path);
  void action_open();
  bool action_save();
  bool action_save_as();
  void action_export();
  void action_export_images();
  // Whether unsaved work may go: true without any; otherwise asks to save it (Save saves and
  // answers whether that worked, Discard answers true, Cancel false).
  bool confirm_discard();
  // Runs `open` without a password, then with each one the user gives for `filename` (the
  // question says when the last one was wrong), until it throws no PasswordError; false when
  // the user cancels. What else `open` throws propagates.
  bool ask_until_open(const QString& filename, const std::function<void(const QString&)>& open);
  // Handles dropped or handed-over local files in order, by extension.
  void handle_dropped(const QStringList& paths);
  // The words of proposed file names in the interface language.
  static FileNameWords file_words();

  QList<MenuEntry> menu_entries() const override;
  QList<ToolbarEntry> toolbar_entries() const override;
  void files_dropped(const QStringList& paths) override { handle_dropped(paths); }
  bool may_close() override { return confirm_discard(); }

private:
  void remember_recent(const QString& path);
  void update_recent_menu();

  PagesController& pages_;
  FormsController& forms_;
};
