// Routing between the two views: view switch, page operations, undo and redo, zoom, page
// navigation, tools, tool properties and signature placement. The _org_* and _ed_* adapters
// at the end are the only places that reach into the views.
#include "app/main_window.h"

#include "core/i18n/i18n.h"
#include "core/project/signature_library.h"
#include "ui/dialogs/signature_dialog.h"
#include "ui/editor/editor.h"
#include "ui/i18n/widget_translation.h"
#include "ui/organizer/organizer.h"

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolBar>
#include <QUndoStack>

// The index in views_ is the sole record of which view is shown: 0 is the organizer and 1 the
// editor.
int MainWindow::current_view() const { return views_->currentIndex(); }

// Page operations and overlay edits have separate histories. Index 1 picks overlay_stack_ and any
// other index picks page_stack_, so undo and redo follow the visible view.
QUndoStack* MainWindow::active_stack() const {
  return current_view() == 1 ? overlay_stack_ : page_stack_;
}

// Prepares the target view, switches the stack, then shows or hides the bars. current_view() and
// active_stack() still answer for the old view until setCurrentIndex() runs, which is why the undo
// actions are updated last.
void MainWindow::show_view(int index) {
  if (index == 0) {
    // Leaving the editor ends its undo history.
    editor_sync_and_release();
    end_overlay_history();
    organizer_refresh(); // keeps the selection
    actions_.view_organizer->setChecked(true);
  } else {
    // An editor that already holds a page keeps it. Otherwise it opens the first selected page, or
    // index 0 when nothing is selected; with a document of no pages the range test fails and the
    // editor stays empty.
    if (document_.is_open() && !editor_has_page()) {
      const QList<int> sel = organizer_selected_indices();
      const int i = sel.isEmpty() ? 0 : sel.first();
      if (i >= 0 && i < document_.pages().size()) {
        editor_open_page(document_.page(i).id);
        editor_fit_page();
      }
    }
    actions_.view_editor->setChecked(true);
  }
  views_->setCurrentIndex(index);
  const bool in_editor = index == 1;
  bars_.editor->setVisible(in_editor);
  bars_.properties->setVisible(in_editor);
  bars_.page_nav->setVisible(in_editor);
  for (QAction* a : actions_.organizer)
    a->setVisible(!in_editor);
  bars_.organizer_separator->setVisible(!in_editor);
  update_undo_actions(); // the other view's stack
}

// The result tells whether op was run: false means the user declined and nothing was touched. The
// editor's page is released and the overlay history ended before op, so op never works on pages
// while the editor still holds one. An exception from op reaches the caller with that history
// already gone.
bool MainWindow::run_page_op(const std::function<void()>& op) {
  // A page or whole-document change breaks the document's digital signatures: asked once.
  if (!accept_broken_signatures())
    return false;
  editor_sync_and_release();
  end_overlay_history();
  op();
  return true;
}

void MainWindow::move_pages_to_edge(bool to_start) {
  if (current_view() != 1) {
    organizer_move_selected_edge(to_start);
    return;
  }
  // In the editor the organizer's selection is out of sight (and its grid may not even show
  // the document's pages yet): the command moves the page shown, by its id, which stays
  // shown (with its live items and their undo history) at its new place.
  const QString shown = editor_shown_page();
  if (shown.isEmpty())
    return;
  organizer_move_pages_to_edge({shown}, to_start);
  editor_refresh_current_page();
}

void MainWindow::action_undo() {
  // QUndoStack::undo() does nothing when there is nothing to undo, so no check is needed first.
  // The editor is then refreshed to show the page as it stands after the step.
  active_stack()->undo();
  if (current_view() == 1)
    editor_refresh_current_page();
}

void MainWindow::action_redo() {
  active_stack()->redo();
  if (current_view() == 1)
    editor_refresh_current_page();
}

void MainWindow::zoom_step(int step) {
  if (current_view() == 0)
    organizer_zoom_thumbs(step);
  else
    editor_zoom_by(step > 0 ? 1.25 : 0.8);
}

void MainWindow::zoom_fit() {
  if (current_view() == 0)
    organizer_reset_zoom();
  else
    editor_fit_page();
}

// Thumbnails have no actual size to return to, so in the organizer this does the same as
// zoom_fit().
void MainWindow::zoom_actual_size() {
  if (current_view() == 0)
    organizer_reset_zoom();
  else
    editor_zoom_to(1.0);
}

void MainWindow::on_page_changed(int current, int total) {
  {
    // setMaximum() can clamp the value and setValue() changes it; unblocked, either would emit
    // valueChanged as if the user had asked for another page.
    const QSignalBlocker block(bars_.page_spin);
    // The maximum goes first because a spin box clamps its value: moving from 3 pages to page 7 of
    // 10 would otherwise show 3. With no pages the maximum is still 1.
    bars_.page_spin->setMaximum(qMax(total, 1));
    bars_.page_spin->setValue(current);
  }
  set_keyed_text(bars_.page_total, "text", QStringLiteral(" di {} "), {QString::number(total)});
}

// The box counts from 1 and the editor from 0, so 3 goes to index 2. Focus then leaves the box,
// and further keys reach the editor.
void MainWindow::on_page_spin(int value) {
  editor_goto_page(value - 1);
  editor_->setFocus();
}

// show_view() may open the selected page by itself when the editor has none, so the requested page
// is opened after it and is the one that stays.
void MainWindow::open_in_editor(const QString& page_id) {
  show_view(1);
  editor_open_page(page_id);
  editor_fit_page();
}

// Tools whose name starts with "campo_" add form fields and need consent on a signed document. A
// refusal puts both the checked action and the editor back on "select" and leaves the current view
// as it is.
void MainWindow::choose_tool(const QString& name) {
  if (name.startsWith(QLatin1String("campo_")) && !confirm_fields_on_signed()) {
    actions_.tools.value(QStringLiteral("select"))->setChecked(true);
    editor_set_tool(QStringLiteral("select"));
    return;
  }
  editor_set_tool(name);
  // Choosing a tool from the organizer also brings up the editor, where show_view() opens a page
  // if none is there.
  if (current_view() != 1)
    show_view(1);
}

// True means go ahead. The flag is set on Yes alone, so a No brings the question back the next
// time, while a Yes silences it for as long as the flag stays set.
bool MainWindow::confirm_fields_on_signed() {
  if (signed_warning_shown_ || !document_.is_open())
    return true;
  int n = 0;
  try {
    n = count_signatures();
  } catch (...) {
    return true; // a listing that fails does not stop the work
  }
  if (n <= 0)
    return true;
  // The text holds the singular and plural forms separated by "|"; n selects the form and then
  // fills the {} in it.
  QMessageBox box(QMessageBox::Question, ::tr("Documento firmato"),
                  fill(::tr_n("Questo documento ha {} firma digitale.\n\nAggiungere campi di "
                              "modulo lo modifica, e la firma già presente risulterà NON valida a "
                              "chi lo riceve.\n\nVuoi procedere lo stesso?|Questo documento ha {} "
                              "firme digitali.\n\nAggiungere campi di modulo lo modifica, e le "
                              "firme già presenti risulteranno NON valide a chi lo riceve.\n\n"
                              "Vuoi procedere lo stesso?",
                              n),
                       {QString::number(n)}),
                  QMessageBox::Yes | QMessageBox::No, this);
  // Pressing Enter without reading must not invalidate a signature, so No is the default.
  box.setDefaultButton(QMessageBox::No);
  if (box.exec() != QMessageBox::Yes)
    return false;
  signed_warning_shown_ = true;
  return true;
}

void MainWindow::choose_color() {
  const QColor c = QColorDialog::getColor(editor_cur_color(), this, ::tr("Colore"));
  // A cancelled dialog returns an invalid colour; the swatch and the style then stay unchanged.
  if (!c.isValid())
    return;
  set_swatch_color(c);
  editor_apply_style(QStringLiteral("color"), c);
}

// Copies an item's style into the property controls. A key the style lacks leaves its control at
// the present value, and an empty map changes nothing.
void MainWindow::sync_props_from_item(const QVariantMap& style) {
  if (style.isEmpty())
    return;
  // The blockers last until the method returns. Without them each control set below would report a
  // change as if the user had made it.
  const QSignalBlocker b1(bars_.font), b2(bars_.size), b3(bars_.pitch), b4(bars_.width);
  if (style.contains(QStringLiteral("font_key"))) {
    const int i = bars_.font->findText(style.value(QStringLiteral("font_key")).toString());
    // findText() gives -1 for a font that is not listed, and setting that index would blank the
    // box.
    if (i >= 0)
      bars_.font->setCurrentIndex(i);
  }
  if (style.contains(QStringLiteral("font_size")))
    bars_.size->setValue(style.value(QStringLiteral("font_size")).toDouble());
  if (style.contains(QStringLiteral("pitch")))
    bars_.pitch->setValue(style.value(QStringLiteral("pitch")).toDouble());
  if (style.contains(QStringLiteral("line_width")))
    bars_.width->setValue(style.value(QStringLiteral("line_width")).toDouble());
}

// Cancelling and accepting without any image bytes both give nullopt, so callers have one case to
// handle.
std::optional<QByteArray> MainWindow::ask_for_signature() {
  SignatureDialog dlg(this);
  if (dlg.exec() != QDialog::Accepted || dlg.selected_bytes().isEmpty())
    return std::nullopt;
  return dlg.selected_bytes();
}

void MainWindow::on_signature_request(const QPointF& pos) {
  const std::optional<QByteArray> png = ask_for_signature();
  if (!png || png->isEmpty())
    return;
  const QString name = new_signature_asset_name();
  // The image is stored before the placement because the editor is given just the asset's name and
  // position, not the bytes.
  assets_->insert(name, *png);
  editor_place_signature(name, pos);
  actions_.tools.value(QStringLiteral("select"))->setChecked(true);
}

void MainWindow::on_base_text_edited(const QString& page_id) {
  const int i = document_.index_of(page_id);
  // A page id the document does not know gives a negative index, and then there is nothing to
  // mark.
  if (i >= 0)
    organizer_mark_stale({i});
}

// --- adapters ----------------------------------------------------------------------------
// Each stands for one call of the organizer (OrganizerView). The editor's are in
// main_window_editor.cpp.

void MainWindow::organizer_refresh() { organizer_->refresh(organizer_->selected_ids()); }
void MainWindow::organizer_zoom_thumbs(int step) { organizer_->zoom_thumbs(step); }
void MainWindow::organizer_reset_zoom() { organizer_->reset_zoom(); }
QList<int> MainWindow::organizer_selected_indices() const { return organizer_->selected_indices(); }
QStringList MainWindow::organizer_selected_ids() const { return organizer_->selected_ids(); }
// Selection goes through refresh(), which takes the ids to select afterwards; organizer_refresh()
// passes the present ones to keep them.
void MainWindow::organizer_select_ids(const QStringList& ids) { organizer_->refresh(ids); }
void MainWindow::organizer_select_only(const QString& page_id) {
  // The page's index in the document serves as the organizer's row, so the two must keep the same
  // order.
  const int row = document_.index_of(page_id);
  organizer_->select_only(row);
}
void MainWindow::organizer_rotate_selected(int degrees) { organizer_->rotate_selected(degrees); }
void MainWindow::organizer_delete_selected() { organizer_->delete_selected(); }
void MainWindow::organizer_move_selected(int step) { organizer_->move_selected(step); }
void MainWindow::organizer_move_selected_edge(bool to_start) {
  organizer_->move_selected_edge(to_start);
}
void MainWindow::organizer_move_pages_to_edge(const QStringList& ids, bool to_start) {
  organizer_->move_pages_to_edge(ids, to_start);
}
void MainWindow::organizer_insert_file(const QString& path) { organizer_->insert_file(path); }
void MainWindow::organizer_mark_stale(const QList<int>& indices) {
  organizer_->mark_stale(indices);
}
