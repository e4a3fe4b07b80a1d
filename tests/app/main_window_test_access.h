// What the main-window tests look at and drive inside the window: its private parts, through
// the one friend the window declares. Tests only; the program goes through MainWindow's
// public interface.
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
  FormFill* form_fill() { return w.form_fill_; }
  QStackedWidget* views() { return w.views_; }
  auto& actions() { return w.actions_; }
  auto& bars() { return w.bars_; }
  bool dirty() { return w.is_dirty(); }
  Autosave& autosave() { return *w.autosave_; }
  QTimer* update_start() { return w.update_start_; }
  QTimer* update_poll() { return w.update_poll_; }

  void update_title() { w.update_title(); }
  void mark_dirty() { w.mark_dirty(); }
  bool confirm_fields_on_signed() { return w.confirm_fields_on_signed(); }
  int count_signatures() { return w.count_signatures(); }
  void sync_props_from_item(const QVariantMap& style) { w.sync_props_from_item(style); }
  QMenu* build_grid_menu(const QString& page_id) { return w.build_grid_menu(page_id); }
  void on_page_changed(int current, int total) { w.on_page_changed(current, total); }
  void set_swatch_color(const QColor& c) { w.set_swatch_color(c); }
  bool apply_doc_op(const std::function<QByteArray(const QByteArray&)>& transform,
                    const QString& title) {
    return w.apply_doc_op(transform, title);
  }

  MainWindow& w;
};

// The test access of a window: peek(*window).document() and so on.
inline MainWindowTestAccess peek(MainWindow& window) { return MainWindowTestAccess(window); }
