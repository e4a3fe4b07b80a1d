// What the main-window tests look at and drive inside the shell: its private parts, through
// the one friend the window declares. A feature's own parts are reached through the feature
// (mwtest::controller<T>(window)). Tests only; the program goes through MainWindow's public
// interface.
#pragma once

#include "app/main_window.h"

struct MainWindowTestAccess {
  explicit MainWindowTestAccess(MainWindow& window) : w(window) {}

  PdfDocument& document() { return w.document_; }
  SharedAssetMap& assets() { return w.assets_; }
  QUndoStack* page_stack() { return w.page_stack_; }
  QUndoStack* overlay_stack() { return w.overlay_stack_; }
  OrganizerView* organizer() { return w.organizer_; }
  EditorWidget* editor() { return w.editor_; }
  QStackedWidget* views() { return w.views_; }
  // The window's own actions: undo, redo, the two views, quit, themes and languages.
  auto& actions() { return w.actions_; }
  QToolBar* main_bar() { return w.main_bar_; }
  QToolButton* language_selector() { return w.language_; }
  bool dirty() { return w.is_dirty(); }

  void update_title() { w.update_title(); }
  void mark_dirty() { w.mark_dirty(); }
  bool apply_doc_op(const std::function<QByteArray(const QByteArray&)>& transform,
                    const QString& title) {
    return w.apply_doc_op(transform, title);
  }

  MainWindow& w;
};

// The test access of a window: peek(*window).document() and so on.
inline MainWindowTestAccess peek(MainWindow& window) { return MainWindowTestAccess(window); }
