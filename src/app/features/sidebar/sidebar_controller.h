// The editor's side panel: a dock beside the page with two tabs, the pages (thumbnails from the
// organizer's cache; a click shows the page, the shown page is marked, a context menu holds
// the page commands) and the outline (the document's bookmarks: a click goes to the
// destination; add at the current view, rename, delete, drag to reorder and nest, each edit
// one undo step of the page stack, so it is written into every export and saved with the
// project's working copy). Shown with the editor only; whether it is wanted is a setting.
#pragma once

#include "app/shell/feature_controller.h"

#include <QVariantList>
#include <QVariantMap>

class PagesController;
class OutlineTree;
class PageThumbList;
class QDockWidget;
class QTabWidget;

// The panel's commands.
struct SidebarActions {
  QAction* toggle_panel = nullptr; // checkable: whether the panel is wanted
  QAction *add_bookmark = nullptr, *rename_bookmark = nullptr, *delete_bookmark = nullptr;
};

class SidebarController : public Controller<SidebarActions> {
  Q_OBJECT
public:
  // The setting that remembers whether the panel is wanted.
  static constexpr const char* kVisibleSetting = "sidebar_visible";

  SidebarController(DocumentHost& host, PagesController& pages, QObject* parent);

  QDockWidget* panel() const { return dock_; }
  QTabWidget* tabs() const { return tabs_; }
  PageThumbList* thumbnails() const { return thumbs_; }
  OutlineTree* outline_tree() const { return tree_; }

  // Wants the panel (shown while the editor is) or not, and remembers it in the settings.
  void set_panel_wanted(bool wanted);
  bool panel_wanted() const;
  // Shows page `row` in the editor.
  void go_to_page(int row);
  // Shows the bookmark's destination in the editor: its page, scrolled so that the
  // destination's top (or left) is at the top (left) of the view. Nothing without one.
  void go_to_bookmark(const QVariantMap& record);
  // A bookmark of the page shown, at the top of the view, after the selected bookmark (at the
  // end without one), named "Nuovo segnalibro" and opened for renaming. One undo step.
  void action_add_bookmark();
  void action_rename_bookmark();
  // Deletes the selected bookmark with those under it. One undo step.
  void action_delete_bookmark();
  // Writes `items` as the document's outline: one undo step ("Segnalibri"). False when it
  // could not be written (the user was told).
  bool write_outline(const QVariantList& items);

  QList<MenuEntry> menu_entries() const override;
  void document_replaced() override;
  void work_changed() override;
  void view_shown(int index) override;
  void retranslated() override;

private:
  void build_panel();
  void reload();
  void request_thumbnails();
  void place_panel();

  PagesController& pages_;
  QDockWidget* dock_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  PageThumbList* thumbs_ = nullptr;
  OutlineTree* tree_ = nullptr;
  int outline_generation_ = -1; // the generation the tree was read at
  bool sized_ = false;          // the panel had its first width
};
