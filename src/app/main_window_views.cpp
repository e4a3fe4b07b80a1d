// The stacking of the two views and the routing of undo and redo to the shown one.
#include "app/main_window.h"

#include "ui/editor/editor.h"
#include "ui/organizer/organizer.h"

#include <QAction>
#include <QStackedWidget>
#include <QUndoStack>

int MainWindow::current_view() const { return views_->currentIndex(); }

QUndoStack* MainWindow::active_stack() const {
  return current_view() == kEditor ? overlay_stack_ : page_stack_;
}

void MainWindow::show_view(int index) {
  if (index == kOrganizer) {
    // Leaving the editor ends its undo history.
    editor_->sync_to_model();
    editor_->release_pages();
    end_overlay_history();
    organizer_->refresh(organizer_->selected_ids()); // keeps the selection
    actions_.view_organizer->setChecked(true);
  } else {
    if (document_.is_open() && editor_->current_page_id().isEmpty()) {
      const QList<int> selected = organizer_->selected_indices();
      const int i = selected.isEmpty() ? 0 : selected.first();
      if (i >= 0 && i < document_.pages().size()) {
        editor_->open_page(document_.page(i).id);
        editor_->fit_page();
      }
    }
    actions_.view_editor->setChecked(true);
  }
  views_->setCurrentIndex(index);
  for (FeatureController* f : controllers_)
    f->view_shown(index);
  update_toolbar_separators();
  update_undo_actions(); // the other view's stack
}

void MainWindow::action_undo() {
  active_stack()->undo();
  if (current_view() == kEditor)
    editor_->refresh_current_page();
}

void MainWindow::action_redo() {
  active_stack()->redo();
  if (current_view() == kEditor)
    editor_->refresh_current_page();
}
