// "Confronta con un altro PDF…" and its companions: the working copy (without its overlays)
// compared page by page with a file chosen on disk, off the GUI thread behind a progress dialog
// that can cancel; the differences shown as red boxes in the editor, the next page with
// differences one command away, and the boxes removed on request.
#pragma once

#include "app/features/compare/compare_dialogs.h"
#include "app/shell/feature_controller.h"

class CompareBoxes;

// The commands of the comparison.
struct CompareActions {
  QAction *compare = nullptr, *next_difference = nullptr, *clear_comparison = nullptr;
};

class CompareController : public Controller<CompareActions, CompareDialogs> {
  Q_OBJECT
public:
  CompareController(DocumentHost& host, QObject* parent);

  // A failure shows "Confronto non riuscito:\n{}" and keeps the previous boxes.
  void action_compare();
  // Shows the next page with differences of the last comparison (round to the first).
  void action_next_difference();
  // Removes the boxes of the last comparison.
  void action_clear_comparison();

  QList<MenuEntry> menu_entries() const override;
  // The boxes belong to the pages of the document being replaced.
  void document_replaced() override;

private:
  CompareBoxes* boxes_ = nullptr; // owned by the editor
};
