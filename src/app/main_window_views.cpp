// The stacking of the two views and the routing of undo and redo to the shown one.
#include "app/main_window.h"

#include "app/shell/undo_order.h"
#include "ui/commands/page_commands.h"
#include "ui/editor/editor.h"
#include "ui/organizer/organizer.h"

#include <QAction>
#include <QStackedWidget>
#include <QUndoStack>
#include <algorithm>

// The index in views_ is the sole record of which view is shown: 0 is the organizer and 1 the
// editor.
int MainWindow::current_view() const { return views_->currentIndex(); }

QUndoStack* MainWindow::active_stack() const {
  QUndoStack* stack = undo_order_->undo_stack();
  return stack ? stack : (current_view() == kEditor ? overlay_stack_ : page_stack_);
}

void MainWindow::show_view(int index) {
  if (index == kOrganizer) {
    // Leaving the editor ends its undo history.
    release_editor();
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

void MainWindow::action_undo() { step(undo_order_->undo_stack(), true); }

void MainWindow::action_redo() { step(undo_order_->redo_stack(), false); }

namespace {

// Whether a page-stack command leaves the editor's live items valid: a whole-document change
// keeps every page, its id and its overlays, and a move keeps the pages themselves.
bool keeps_live_items(const QUndoCommand* cmd) {
  return dynamic_cast<const ReplaceDocCmd*>(cmd) || dynamic_cast<const ReorderPagesCmd*>(cmd);
}

} // namespace

void MainWindow::step(QUndoStack* stack, bool undo) {
  if (!stack)
    return;
  const auto run = [stack, undo] { undo ? stack->undo() : stack->redo(); };
  if (current_view() != kEditor) {
    run();
    return;
  }
  const QUndoCommand* next = stack->command(undo ? stack->index() - 1 : stack->index());
  if (stack == overlay_stack_ || keeps_live_items(next)) {
    run();
    editor_->refresh_current_page();
    return;
  }
  // A page step of the organizer (a turn, an insertion, a deletion) changes pages the editor's
  // items stand on: the editor lets go of them first, as a page operation does, and shows the
  // same page again (or the one now at its place).
  const QString shown = editor_->current_page_id();
  const int index = editor_->current_index();
  release_editor();
  run();
  const int count = int(document_.pages().size());
  if (count == 0)
    return;
  const int at = document_.index_of(shown);
  editor_->open_page(document_.page(at >= 0 ? at : std::clamp(index, 0, count - 1)).id);
  editor_->fit_page();
}
