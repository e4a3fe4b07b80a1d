// ui/editor/ is the page editor: the view and its scene (this header), the hooks through
// which in-page features plug in (editor_hooks.h) and the text search bar (editor_search.h).
//
// The page editor: one page at a time at full size, where the user places overlays.
//
// The scene's unit is the PDF point with the origin at the page's top-left corner, so that
// overlay geometry is the same in the scene, in the records and in the export; zoom is only
// the view's transformation. Under the overlays lies the page picture from the render
// service, drawn again at the current zoom a short while after the last zoom step.
//
// The editor owns the live overlay items of every page it has shown (until release_pages; in
// the continuous column those of pages far from the view are written back into their records
// and freed, and built again when needed), turns tools and mouse gestures into new items with
// undo commands, and writes the items back into the page models on sync_to_model. In-page
// behaviours of other features (text search and selection, inline editing of existing text,
// existing images, new and existing form fields, comparison boxes) plug in through hooks()
// (ui/editor/editor_hooks.h).
//
// GUI thread only. Nothing here throws out of an event handler: a failed render request is
// logged with warn.
#pragma once

#include <functional>

#include "core/project/asset_map.h"
#include "ui/editor/editor_hooks.h"
#include "ui/editor/page_picture.h"
#include "ui/items/overlay_host.h"

#include <QColor>
#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <QVector>
#include <optional>

class EditorWidget;
class PdfDocument;
class QGraphicsPathItem;
class QGraphicsRectItem;
class QUndoStack;
class RenderService;
struct PageModel;

// Tool names in toolbar order; the last five form FIELD_TOOLS ("campo_" + field type).
const QStringList& TOOLS();
const QStringList& FIELD_TOOLS();
// Size (width, height) in points of a new form field made by a click rather than a drag.
const QHash<QString, QSizeF>& FIELD_SIZES();

inline constexpr double ZOOM_MIN = 0.15;
inline constexpr double ZOOM_MAX = 8.0;
inline constexpr double RENDER_SCALE_MIN = 0.3;
inline constexpr double RENDER_SCALE_MAX = 8.0;
inline constexpr int RENDER_DELAY_MS = 150;
inline constexpr double PAGE_MARGIN = 20.0;
inline constexpr double TEXT_BOX_WIDTH = 180.0;
inline constexpr double STAMP_LINE_WIDTH = 2.0;

// Scene stacking of what the editor and the features plugged into it draw.
inline constexpr double Z_BACKGROUND = -10;
inline constexpr double Z_COMPARE = 40;
inline constexpr double Z_FIELD_VEIL = 45;
inline constexpr double Z_SEARCH = 50;

// The style of one overlay item as the tool property bar reads it: "font_key", "font_size",
// "pitch", "line_width", each present only when the item has that property. Empty for
// nullptr and for items without any of them.
QVariantMap item_style(const QGraphicsItem* item);

// The editor's scene: the overlay items reach the editor's undo stack and dirty flag here.
class EditorScene : public QGraphicsScene, public OverlayHost {
  Q_OBJECT
public:
  explicit EditorScene(EditorWidget* editor);
  EditorWidget* editor() const { return editor_; }
  // EditorWidget::push_undo.
  void push_undo(std::unique_ptr<QUndoCommand> command) override;
  // Emits the editor's documentModified.
  void mark_dirty() override;
  // EditorWidget::discard_empty_item.
  void discard_empty(QGraphicsItem* item) override;
  // EditorWidget::live_item.
  QGraphicsObject* live_item(quint64 identity) override;

private:
  EditorWidget* editor_;
};

class EditorWidget : public QGraphicsView {
  Q_OBJECT
public:
  // The defaults for new items: text font, size and colour, comb pitch, stamp size, pen width
  // and colour. apply_style changes them.
  struct ToolStyle {
    QString font; // a font key
    double size = 12.0;
    QColor color = QColor(0, 0, 0);
    double pitch = 14.0;
    double stamp_size = 14.0;
    double pen_width = 1.6;
    QColor pen_color = QColor(20, 20, 150);
  };

  // None of the pointers is owned; all must outlive the editor. `render` may be null: then
  // no page picture is requested and the white placeholder stays.
  EditorWidget(PdfDocument* document, RenderService* render, QUndoStack* undo_stack,
               AssetMap* assets, QWidget* parent = nullptr);
  // Deletes every live item, shown or not, including those detached by undo commands.
  ~EditorWidget() override;

  // The document whose pages are shown (null when the editor was built without one).
  const PdfDocument* document() const { return document_; }
  // The slots through which in-page features plug in; each feature sets its own.
  EditorHooks& hooks() { return hooks_; }
  // Id of the shown page; empty when no page is shown.
  const QString& current_page_id() const { return current_page_id_; }
  // The current tool, one of TOOLS(); "select" at first.
  const QString& tool() const { return tool_; }
  const ToolStyle& tool_style() const { return style_; }
  // The device pixel ratio that device_pixel_ratio() reports instead of the screen's (tests);
  // nullopt: the screen's again.
  void set_device_pixel_ratio_override(std::optional<double> ratio) {
    device_pixel_ratio_override_ = ratio;
  }

  EditorScene* editor_scene() const { return scene_; }
  // The page picture (a QGraphicsPixmapItem), or nullptr without a shown page.
  PagePictureItem* background_item() const { return background_; }
  double zoom() const { return zoom_; }
  // Index of the shown page in the document, -1 without one.
  int current_index() const;
  // The shown page's model, or nullptr.
  const PageModel* current_page() const;
  // The live items of a page (empty when it is not live: never shown, or freed far from the
  // view; its records then hold its items).
  QList<QGraphicsObject*> items_of(const QString& page_id) const {
    return page_items_.value(page_id);
  }
  // How many pages have live items, and how many items they hold together (items detached by
  // undo commands not counted).
  int live_page_count() const { return int(page_items_.size()); }
  int live_item_count() const;
  // Builds the live items of a page from its records unless it has them already (the page is
  // not shown by this); an id not in the document does nothing.
  void make_live(const QString& page_id);
  // The item with that identity (ui/commands/item_ref.h): live already, detached by an undo
  // command, or built again with its page (make_live) when that page was freed; nullptr when
  // it no longer exists.
  QGraphicsObject* live_item(quint64 identity);
  // Overlay items currently selected in the scene, in scene order.
  QList<QGraphicsObject*> selected_overlays() const;
  double device_pixel_ratio() const;
  // Pixels per point of the page picture: max(min(zoom × device pixel ratio, 8), 0.3).
  double render_scale() const;
  bool render_pending() const { return render_timer_.isActive(); }
  // True while one of the editor's overlay commands runs (see push_undo).
  bool running_command() const { return command_depth_ > 0; }
  // Held by the overlay commands while they run.
  class CommandScope {
  public:
    explicit CommandScope(EditorWidget* editor) : editor_(editor) { ++editor_->command_depth_; }
    ~CommandScope() { --editor_->command_depth_; }
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

  private:
    EditorWidget* editor_;
  };

  // --- operations of the main window, the scene and the undo commands -------------------
  // Pushes an item's own edit onto the undo stack (which runs the command's redo). Dropped
  // without a stack and while one of the editor's commands runs (see running_command).
  void push_undo(std::unique_ptr<QUndoCommand> command);
  // Shows that page; an id not in the document does nothing.
  void open_page(const QString& page_id);
  void ensure_page(const QString& page_id);
  // Clamps to [0, count − 1] and opens that page unless shown; nothing without a document.
  void goto_page(int index);
  // goto_page(current + delta); nothing without a shown page.
  void goto_relative(int delta);
  // Zooms so that the whole page fits the view (the zoom is not limited here). While the
  // editor is hidden its viewport has no real size yet: the fit is done again when shown.
  void fit_page();
  // Multiplies the zoom; a result outside [ZOOM_MIN, ZOOM_MAX] is refused silently.
  void zoom_by(double factor);
  // Sets the zoom (1.0: one point per pixel, the actual size), clamped to the range, with
  // the status message of a zoom step.
  void zoom_to(double zoom);
  // Renders the shown page again after the document changed and emits pageChanged with its
  // place (it may have moved); if it no longer exists and a document is open, opens the
  // first page.
  void refresh_current_page();
  void set_tool(const QString& name);
  // The next rectangle the user drags on the shown page (a click gives one of no size) goes
  // to `done`, in scene points, instead of to the tool; a tool change forgets the request.
  void pick_rectangle(std::function<void(const QRectF& rect)> done);
  bool picking_rectangle() const { return bool(rect_pick_); }
  // Whether the feature behind a tool is in place: "textsel", "textedit" and the field tools
  // need the hooks of their features; the other tools are the editor's own.
  bool tool_available(const QString& name) const;
  // Defaults for new items and a restyle of the selected ones; an empty font, a zero size,
  // pitch or width and no colour leave that property alone. No undo step.
  void apply_style(const QString& font = {}, double size = 0, std::optional<QColor> color = {},
                   double pitch = 0, double width = 0);
  // Stores the bytes under `asset` unless present, adds an image item of default size
  // centred on `point` with undo, and selects the "select" tool.
  void place_signature(const QString& asset, const QByteArray& bytes, const QPointF& point);
  // Writes the live items of every shown page that still exists into its model's records.
  void sync_to_model();
  // sync_to_model, then drops every live item and forgets the shown page. The overlay undo
  // stack must be cleared together with this: its commands refer to the dropped items.
  void release_pages();
  // Appends the item to the page's live list (taking ownership), puts it into the scene
  // when that page is shown, and emits documentModified.
  void attach_item(const QString& page_id, QGraphicsObject* item);
  // Removes the item from the page's list and from the scene; the editor keeps owning it
  // (an undo command may put it back). Emits documentModified.
  void detach_item(const QString& page_id, QGraphicsObject* item);
  // Whether an item is being typed into with text not yet on the undo stack, or an open
  // inline edit of the page's own text holds a change.
  bool has_uncommitted_typing() const;
  // Ends any typing: its text becomes an undo step (an emptied text box goes away), and an open
  // inline edit of the page's own text is committed.
  void commit_typing();
  // Takes an item left without text off the shown page: when the last undo step is the one
  // that added it, that step is dropped (no step is left behind); otherwise the removal is
  // one undo step. Nothing while one of the editor's commands runs or pages are released.
  void discard_empty_item(QGraphicsItem* item);
  // Removes the selected overlays through one undo command; nothing without a selection.
  void delete_selection();
  // Places a new item with its top-left corner at `pos` on the shown page, pushes its
  // AddItemCmd and emits documentModified. Takes ownership; nothing without a shown page.
  void add_item(QGraphicsObject* item, const QPointF& pos);
  // After an edit of the page's own content: drops the text caches of the features, emits
  // baseTextEdited, renders the shown page again and emits documentModified.
  void after_base_change(const QString& page_id);
  // Paints the background round the page in the theme colour "canvas".
  void apply_theme();

  // --- the continuous column (continuous_column.cpp) -------------------------------------
  // Continuous mode: the pages are one column with a gap between them, scrolled through by
  // the wheel, the scroll bars and the keys (Space and Shift+Space a screen, Home and End the
  // first and last page). The shown page (current_page_id) is the one holding the view's
  // centre: its live items are in the scene with the features' in-page helpers, at the scene's
  // origin as in single-page mode, and the column is laid out around it again whenever another
  // page takes the centre, the view staying where it is. Pages within a screen of the view are
  // drawn as pictures with their overlays painted over and the features' helpers on a layer
  // above (decorate_page); pages further away hold nothing, their live items written back into
  // their records and freed. A press on another page makes it the shown page first (and it
  // stays so while the centre is on the page the press left), so that every tool works on any
  // page in view. Off: one page at a time, as before.
  void set_continuous(bool on);
  bool continuous() const { return continuous_; }
  // Zooms so that the shown page's width (with its margins) fills the view, keeping the
  // view's top where it is.
  void fit_width();
  // The pages drawn around the shown one in continuous mode, by index (sorted).
  QList<int> neighbour_pages() const;
  // The scene's y of the top of page `index` in continuous mode (the shown page's top is
  // 0); 0 in single-page mode or for an index out of range.
  double page_top(int index) const;
  // The layer over the picture of page `index` around the shown one, which holds that page's
  // helpers (EditorHooks::decorate_page); nullptr for the shown page and pages not drawn.
  QGraphicsItem* page_layer(int index) const { return neighbour_layers_.value(index); }
  // Clears the helpers of every page drawn around the shown one and has the features draw
  // them again (their data changed: a new search, a comparison, the form's fields).
  void redecorate_pages();
  // The gap between two pages of the column, in points.
  static constexpr double kPageGap = 16.0;

signals:
  void statusMessage(const QString& text);
  void pageChanged(int current, int total);
  void documentModified();
  void signatureRequested(const QPointF& scene_point);
  // The single selected item after a selection change, or nullptr (none or several).
  void selectionStyleChanged(QGraphicsObject* item);
  void baseTextEdited(const QString& page_id);
  void fieldFilled(const QString& name, const QString& value);
  // A change that no undo step records (a style applied to selected items, a nudge with the
  // arrow keys, an edit of the page's own content): it counts until the work is saved.
  void unrecordedChange();
  // The tool changed (also by Escape and after placing a signature).
  void toolChanged(const QString& name);

public slots:
  // The render service's imageReady: only the "page" image of the current generation for
  // the shown page is taken.
  void on_image_ready(const QString& key, int generation, int page_index, const QImage& image,
                      const QString& purpose);

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  friend struct EditorWidgetTestAccess;

  void request_render();
  void on_selection_changed();
  QPointF clamped_scene_point(const QPoint& view_pos) const;
  void tool_press(const QPointF& pt);
  void start_temp_rect(const QPointF& pt, bool field);
  void update_temp_rect(const QPointF& pt);
  void finish_temp_rect(const QPointF& pt);
  void start_stroke(const QPointF& pt);
  void extend_stroke(const QPointF& pt);
  void finish_stroke();
  void cancel_gestures();
  bool typing_item_has_focus() const;
  void nudge_selection(double dx, double dy);
  void restyle(QGraphicsObject* item, const QString& font, double size, std::optional<QColor> color,
               double pitch, double width);
  // Continuous mode: the column's tops, scene rect and neighbour pictures around the page
  // just shown; the page under the view's centre made the shown one; the pictures of the
  // pages within a screen; a press on another page.
  void lay_out_column();
  // scale(factor, factor), the column's shown page followed once the view has moved.
  void scale_holding_page(double factor);
  void follow_view_centre();
  void place_neighbours();
  int page_at_column_y(double y) const;
  bool press_on_other_page(QMouseEvent* event);
  void scroll_to_page_top();
  void neighbour_image(int page_index, const QImage& image);
  // The layer of a page drawn around the shown one, made and decorated.
  void add_neighbour_layer(int page_index, double top);
  // Drops every neighbour picture (their pages may have moved or changed).
  void drop_neighbours();
  // Paints the overlays of the live pages among the pictures again over their renders (an
  // undo step moved or retyped an item of a page in view but not shown).
  void repaint_live_neighbours();
  // Writes the live items of the pages neither shown nor among `near` (indices) into their
  // records and frees them, keeping their identities for make_live.
  void write_back_far_pages(const QSet<int>& near);
  // Gives the item an identity unless it has one, and records it as the page's.
  void give_identity(const QString& page_id, QGraphicsObject* item);
  QVariantList live_records(const QString& page_id) const;

  PdfDocument* document_;
  RenderService* render_;
  QUndoStack* undo_stack_;
  AssetMap* assets_;
  EditorHooks hooks_;

  QString current_page_id_; // empty: no page shown
  // Page id -> live items of that page in drawing order; filled the first time a page is
  // shown. The editor owns every item listed here.
  QHash<QString, QList<QGraphicsObject*>> page_items_;
  QString tool_ = QStringLiteral("select");
  ToolStyle style_;
  std::optional<double> device_pixel_ratio_override_;

  EditorScene* scene_;
  PagePictureItem* background_ = nullptr;
  double zoom_ = 1.0;
  int command_depth_ = 0;
  bool releasing_ = false; // release_pages or the destructor is deleting the live items
  // fit_page was called while hidden, before the viewport had its final size: the fit is
  // done again when shown and on resizes (the window lays out its bars around the newly
  // shown view) until the zoom is changed otherwise.
  bool fit_when_shown_ = false;
  QTimer render_timer_;
  // Items detached by undo commands: still owned here, so that the commands can put them
  // back; deleted by release_pages and the destructor.
  QSet<QGraphicsObject*> detached_;
  // Identities of items: the next one to give, and the page of each one given since the
  // last release_pages. A freed page's identities with the records they were written as: an
  // item built again from an unchanged record takes its identity back.
  quint64 next_identity_ = 1;
  QHash<quint64, QString> identity_page_;
  QHash<QString, QList<QPair<quint64, QVariant>>> written_back_;
  // Gesture state.
  QList<QPointF> stroke_;
  QGraphicsPathItem* temp_path_ = nullptr;
  QPointF rect_origin_;
  QGraphicsRectItem* temp_rect_ = nullptr;
  QString temp_rect_tool_;
  std::function<void(const QRectF&)> rect_pick_; // pick_rectangle
  // Wheel turns pushing past the top (< 0) or the bottom (> 0) of the page, in eighths of a
  // degree; a whole notch turns the page.
  int wheel_past_edge_ = 0;
  // Continuous mode.
  bool continuous_ = false;
  bool rebasing_ = false;     // the column is being laid out again: scrolling is ours
  bool opening_page_ = false; // open_page is at work: its scrolling is not the user's
  // The page that held the view's centre when a press made another page the shown one: the
  // shown page stays while the centre is still there.
  QString centre_left_by_press_;
  QVector<double> column_tops_;                 // page index -> top in the column (first page at 0)
  double column_height_ = 0, column_width_ = 0; // the column's extent and its widest page
  int column_generation_ = -1;                  // the document generation the tops were measured at
  QHash<int, PagePictureItem*> neighbours_;     // pictures of the pages around the shown one
  QHash<int, QGraphicsItem*> neighbour_layers_; // the helpers over those pictures
  // The rendered pictures of those pages as the renderer gave them (without overlays): a page
  // that becomes the shown one, or stops being it, keeps its picture instead of going blank.
  QHash<int, QImage> neighbour_raw_;
  int neighbours_generation_ = -1;   // the document generation the pictures belong to
  bool background_rendered_ = false; // the shown page's picture is a render, not blank
  // The view point a wheel zoom keeps in place, while that zoom runs.
  std::optional<QPointF> zoom_anchor_;
};
