#include "app/features/search/search_controller.h"

#include "core/document/document.h"
#include "ui/editor/editor.h"
#include "ui/editor/editor_search.h"

#include <QAction>

SearchController::SearchController(DocumentHost& host, QObject* parent) : Controller(host, parent) {
  // Owned by the editor; sets its text search and selection hooks.
  search_ = new TextSearch(&host.editor());
  actions_.find = command(
      "Trova nel documento…", {}, QKeySequence(QKeySequence::Find), {}, [this] { action_find(); },
      true);
  // The shortcut must work in either view.
  host.window_widget()->addAction(actions_.find);
}

QList<MenuEntry> SearchController::menu_entries() const {
  return {{MenuId::Tools, 0, 0, actions_.find}};
}

void SearchController::theme_applied() {
  // The search bar floats over the view with its own style sheet.
  search_->apply_theme();
}

void SearchController::action_find() {
  if (!host().document().is_open())
    return;
  if (host().current_view() != DocumentHost::kEditor)
    host().show_view(DocumentHost::kEditor);
  EditorWidget& editor = host().editor();
  if (editor.hooks().open_search)
    editor.hooks().open_search();
}
