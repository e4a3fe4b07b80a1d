// The page commands of the organizer: rotate, delete, move, insert PDFs and images as pages,
// merge, extract, split; the grid's context menu and opening a card in the editor. Every change
// of the page list is one undo step of the page stack.
#pragma once

#include "app/features/pages/pages_dialogs.h"
#include "app/shell/feature_controller.h"

// The page commands.
struct PagesActions {
  QAction *rotate_left = nullptr, *rotate_right = nullptr, *delete_pages = nullptr;
  QAction *move_up = nullptr, *move_down = nullptr, *move_to_start = nullptr,
          *move_to_end = nullptr;
  QAction *extract = nullptr, *split = nullptr, *merge = nullptr, *insert_image = nullptr;
  QList<QAction*> organizer; // the commands on the main toolbar, shown with the organizer
};

class PagesController : public Controller<PagesActions, PagesDialogs> {
  Q_OBJECT
public:
  PagesController(DocumentHost& host, QObject* parent);

  void action_merge();
  void action_insert_image();
  void action_extract();
  void action_split();
  // "Sposta pagine all'inizio"/"alla fine": in the organizer the selected pages, in the editor
  // the page shown (which stays shown). One undo step of the page stack.
  void move_pages_to_edge(bool to_start);
  // Inserts PDFs and images one after another in the given order (each after the pages of the
  // one before, the first after the selection or at the end), then shows the organizer with
  // every inserted page selected. A file that cannot be read is named in one warning box at the
  // end and the others still go in. Needs an open document.
  void insert_files_in_order(const QStringList& paths);
  // The grid's context menu for a right click over the page `page_id` (empty: no page under the
  // cursor); nullptr without a document. The caller owns the menu.
  QMenu* build_grid_menu(const QString& page_id);
  // Shows the editor on the page `page_id`, fitted.
  void open_in_editor(const QString& page_id);

  QList<MenuEntry> menu_entries() const override;
  QList<ToolbarEntry> toolbar_entries() const override;
  void view_shown(int index) override;

private:
  void grid_context_menu(const QPoint& pos);
};
