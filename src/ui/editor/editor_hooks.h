// The places where features that work inside the shown page plug into the editor: text
// search and selection, inline editing of existing text, the images of the page content,
// new form fields, the filling of existing form fields and comparison boxes.
//
// Each slot is set by the feature that owns it (through EditorWidget::hooks()), once, after
// the editor is built; an unset slot means the feature is absent and the editor goes on as
// if it had declined. The page slots that several features share (leaving_page, page_shown,
// page_content_changed) are chained: a feature keeps the function it finds there and calls
// it from its own. Every slot runs on the GUI thread and must not throw (a feature catches
// and reports its own errors).
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <functional>

class FieldItem;
class QGraphicsItem;
class QKeyEvent;
class QMouseEvent;

struct EditorHooks {
  // --- page changes -------------------------------------------------------------------
  // The shown page is about to be left (or shown again): clear the text selection and the
  // search marks, commit an open inline edit.
  std::function<void()> leaving_page;
  // A page has just been put into the scene: draw its comparison boxes and field veils.
  std::function<void(const QString& page_id)> page_shown;
  // Continuous column: page `page_index` is drawn as a picture around the shown page. Add that
  // page's helpers (comparison boxes, search marks, field veils; not interactive) as children
  // of `layer`, in the page's own coordinates. The layer and its children go with the picture
  // and are cleared before the slot runs again (EditorWidget::redecorate_pages): nothing may
  // keep them. Chained as page_shown.
  std::function<void(int page_index, QGraphicsItem* layer)> decorate_page;

  // --- inline editing of existing text ------------------------------------------------
  // Commit an open inline edit (zoom steps, tool changes, scrolling).
  std::function<void()> commit_inline_edit;
  // "textedit" tool: open inline editing of the existing text under the point.
  std::function<void(const QPointF& scene_point)> edit_text_at;
  // The page's own content changed: drop word caches and the text selection.
  std::function<void(const QString& page_id)> page_content_changed;
  // Whether an open inline edit holds a change not yet applied (the window asks before it
  // closes or replaces the document).
  std::function<bool()> inline_edit_pending;

  // --- text search and selection ------------------------------------------------------
  // Drop the text selection (tool changes).
  std::function<void()> clear_text_selection;
  // "textsel" tool: a word selection starts, grows, ends.
  std::function<void(const QPointF& scene_point)> text_selection_press;
  std::function<void(const QPointF& scene_point)> text_selection_move;
  std::function<void(const QPointF& scene_point)> text_selection_release;
  // Whether a word selection is being dragged (it then takes the mouse moves and releases).
  std::function<bool()> text_selection_dragging;
  // The Copy shortcut: copy the word selection; false when there is none.
  std::function<bool()> copy_text_selection;
  // Open the search bar.
  std::function<void()> open_search;
  // A highlight swipe too low to be a rectangle (a drag along a line): the union of the
  // boxes of the words it crosses on the one text line under it, or an empty rectangle when
  // it crosses none.
  std::function<QRectF(const QRectF& swipe)> text_line_under;

  // --- existing images of the page content ("select" tool) ----------------------------
  // A left press, a move with the left button held and the release; true when the image
  // layer took the event.
  std::function<bool(const QPointF& scene_point, QMouseEvent* event)> content_image_press;
  std::function<bool(const QPointF& scene_point, QMouseEvent* event)> content_image_move;
  std::function<bool(const QPointF& scene_point, QMouseEvent* event)> content_image_release;
  // The Delete key with no overlay selected: true when a selected image was taken away.
  std::function<bool()> content_image_delete;

  // --- new form fields ----------------------------------------------------------------
  // A field tool was dragged (or clicked: a rectangle of no size) over `rect`; `field_type`
  // is the tool's name after "campo_".
  std::function<void(const QString& field_type, const QRectF& rect)> create_form_field;
  // A double click over a field preview: open its properties.
  std::function<void(FieldItem* item)> open_field_properties;

  // --- filling existing form fields ---------------------------------------------------
  // A left press on the shown page; true when a field veil took it. When it does not, the
  // feature closes and confirms an open field input itself.
  std::function<bool(const QPointF& scene_point)> form_fill_press;
  // A key while no scene item is being typed into; true when form filling took it (Tab,
  // Shift+Tab, Space, Return, Enter with veils present).
  std::function<bool(QKeyEvent* event)> form_fill_key;
  // The full names of the fields the document's own form has, and their parents' names: a
  // new field must not take one of them.
  std::function<QSet<QString>()> document_field_names;
};
