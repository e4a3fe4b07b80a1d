// The window's side of the page editor: its signals reach the window here, and the _ed_*
// adapters are the only places where the routing of main_window_views.cpp calls it.
#include "app/main_window.h"

#include "ui/editor/editor.h"
#include "ui/editor/editor_search.h"

#include <QAction>
#include <QStatusBar>

void MainWindow::connect_editor() {
  new TextSearch(editor); // owned by the editor; sets its text search and selection hooks
  connect(editor, &EditorWidget::statusMessage, this,
          [this](const QString& text) { statusBar()->showMessage(text); });
  connect(editor, &EditorWidget::pageChanged, this, &MainWindow::on_page_changed);
  connect(editor, &EditorWidget::documentModified, this, [this] { mark_dirty(); });
  connect(editor, &EditorWidget::signatureRequested, this, &MainWindow::on_signature_request);
  connect(editor, &EditorWidget::baseTextEdited, this, &MainWindow::on_base_text_edited);
  connect(editor, &EditorWidget::selectionStyleChanged, this,
          [this](QGraphicsObject* item) { sync_props_from_item(item_style(item)); });
  // Escape and a placed signature change the tool inside the editor: the toolbar follows.
  connect(editor, &EditorWidget::toolChanged, this, [this](const QString& name) {
    if (QAction* a = tool_actions.value(name))
      a->setChecked(true);
  });
}

void MainWindow::editor_sync_and_release() {
  editor->sync_to_model();
  editor->release_pages();
}

void MainWindow::editor_sync() { editor->sync_to_model(); }

bool MainWindow::editor_has_page() const { return !editor->current_page_id().isEmpty(); }

void MainWindow::editor_open_page(const QString& page_id) { editor->open_page(page_id); }

void MainWindow::editor_fit_page() { editor->fit_page(); }

void MainWindow::editor_zoom_by(double factor) { editor->zoom_by(factor); }

void MainWindow::editor_goto_relative(int step) { editor->goto_relative(step); }

void MainWindow::editor_goto_page(int index) { editor->goto_page(index); }

void MainWindow::editor_set_tool(const QString& name) { editor->set_tool(name); }

void MainWindow::editor_apply_style(const QString& what, const QVariant& value) {
  if (what == QLatin1String("font"))
    editor->apply_style(value.toString());
  else if (what == QLatin1String("size"))
    editor->apply_style({}, value.toDouble());
  else if (what == QLatin1String("color"))
    editor->apply_style({}, 0, value.value<QColor>());
  else if (what == QLatin1String("pitch"))
    editor->apply_style({}, 0, std::nullopt, value.toDouble());
  else if (what == QLatin1String("width"))
    editor->apply_style({}, 0, std::nullopt, 0, value.toDouble());
}

QColor MainWindow::editor_cur_color() const { return editor->tool_style().color; }

void MainWindow::editor_place_signature(const QString& asset, const QPointF& pos) {
  editor->place_signature(asset, assets->value(asset), pos);
}

void MainWindow::editor_refresh_current_page() { editor->refresh_current_page(); }

void MainWindow::editor_open_search() {
  if (editor->hooks().open_search)
    editor->hooks().open_search();
}
