// The window's side of the page editor: its signals reach the window here, and the editor_*
// adapters are the only places where the routing of main_window_views.cpp calls it.
#include "app/main_window.h"

#include "app/user_message.h"
#include "core/i18n/i18n.h"
#include "ui/editor/compare_boxes.h"
#include "ui/editor/content_images.h"
#include "ui/editor/editor.h"
#include "ui/editor/editor_search.h"
#include "ui/editor/field_tools.h"
#include "ui/editor/form_fill.h"
#include "ui/editor/inline_text_edit.h"

#include <QAction>
#include <QMessageBox>
#include <QStatusBar>
#include <QUndoStack>

void MainWindow::connect_editor() {
  new TextSearch(editor_); // owned by the editor; sets its text search and selection hooks
  compare_boxes_ = new CompareBoxes(editor_); // owned by the editor; draws comparison boxes
  new FieldTools(editor_);                    // owned by the editor; sets its new-field hooks
  new InlineTextEdit(editor_, &document_);    // owned by the editor; edits the page's own text
  form_fill_ = new FormFill(editor_);         // owned by the editor; sets its form-filling hooks
  connect(form_fill_, &FormFill::fieldFilled, this, &MainWindow::write_form_field);
  // Owned by the editor; sets its content-image hooks. Its picture question is the window's.
  content_images_ = new ContentImages(editor_, &document_);
  content_images_->choose_file = [this](QWidget* parent, const QString& title,
                                        const QString& filter) {
    return dialogs_.open_file(parent, title, QString(), filter);
  };
  // Whole-document operations, their undo and redo, change the bytes the veils come from.
  connect(page_stack_, &QUndoStack::indexChanged, this, [this] { refresh_form_fields(); });
  connect(editor_, &EditorWidget::statusMessage, this,
          [this](const QString& text) { statusBar()->showMessage(text); });
  connect(editor_, &EditorWidget::pageChanged, this, &MainWindow::on_page_changed);
  // Recorded edits reach the title through the overlay stack; this keeps it current while
  // text is typed, and unrecordedChange counts the edits no undo step holds.
  connect(editor_, &EditorWidget::documentModified, this, [this] { update_title(); });
  connect(editor_, &EditorWidget::unrecordedChange, this, [this] { mark_dirty(); });
  connect(editor_, &EditorWidget::signatureRequested, this, &MainWindow::on_signature_request);
  connect(editor_, &EditorWidget::baseTextEdited, this, &MainWindow::on_base_text_edited);
  connect(editor_, &EditorWidget::selectionStyleChanged, this,
          [this](QGraphicsObject* item) { sync_props_from_item(item_style(item)); });
  // Escape and a placed signature change the tool inside the editor: the toolbar follows.
  connect(editor_, &EditorWidget::toolChanged, this, [this](const QString& name) {
    if (QAction* a = actions_.tools.value(name))
      a->setChecked(true);
  });
}

void MainWindow::editor_sync_and_release() {
  editor_->sync_to_model();
  editor_->release_pages();
}

void MainWindow::editor_sync() {
  // An open edit of the page's own text belongs to what is saved or exported: a toolbar
  // button takes no focus from it, so it is committed here.
  if (editor_->hooks().commit_inline_edit)
    editor_->hooks().commit_inline_edit();
  editor_->sync_to_model();
}

void MainWindow::editor_commit_typing() { editor_->commit_typing(); }

bool MainWindow::editor_has_page() const { return !editor_->current_page_id().isEmpty(); }

void MainWindow::editor_open_page(const QString& page_id) { editor_->open_page(page_id); }

void MainWindow::editor_fit_page() { editor_->fit_page(); }

void MainWindow::editor_zoom_by(double factor) { editor_->zoom_by(factor); }

void MainWindow::editor_zoom_to(double zoom) { editor_->zoom_to(zoom); }

QString MainWindow::editor_shown_page() const { return editor_->current_page_id(); }

void MainWindow::editor_goto_relative(int step) { editor_->goto_relative(step); }

void MainWindow::editor_goto_page(int index) { editor_->goto_page(index); }

void MainWindow::editor_set_tool(const QString& name) { editor_->set_tool(name); }

void MainWindow::editor_apply_style(const QString& what, const QVariant& value) {
  if (what == QLatin1String("font"))
    editor_->apply_style(value.toString());
  else if (what == QLatin1String("size"))
    editor_->apply_style({}, value.toDouble());
  else if (what == QLatin1String("color"))
    editor_->apply_style({}, 0, value.value<QColor>());
  else if (what == QLatin1String("pitch"))
    editor_->apply_style({}, 0, std::nullopt, value.toDouble());
  else if (what == QLatin1String("width"))
    editor_->apply_style({}, 0, std::nullopt, 0, value.toDouble());
}

QColor MainWindow::editor_cur_color() const { return editor_->tool_style().color; }

void MainWindow::editor_place_signature(const QString& asset, const QPointF& pos) {
  editor_->place_signature(asset, assets_->value(asset), pos);
}

void MainWindow::editor_refresh_current_page() { editor_->refresh_current_page(); }

void MainWindow::editor_open_search() {
  if (editor_->hooks().open_search)
    editor_->hooks().open_search();
}

void MainWindow::action_image_in_page() {
  if (!require_doc())
    return;
  if (current_view() != 1)
    show_view(1);
  if (!editor_has_page()) {
    QMessageBox::information(this, ::tr("Aggiungi immagine"),
                             ::tr("Apri prima una pagina nella vista Compila."));
    return;
  }
  const QString path = dialogs_.open_file(this, ::tr("Immagine da aggiungere"), QString(),
                                          ::tr("Immagini (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"));
  if (path.isEmpty())
    return;
  try {
    content_images_->add_image(path);
  } catch (...) {
    QMessageBox::warning(
        this, ::tr("Aggiungi immagine"),
        fill(::tr("Immagine non aggiunta:\n{}"), {user_message(std::current_exception())}));
  }
}
