// The images of the shown page's own content in the editor: with the "select" tool a click
// on one selects it (a dashed frame and a corner handle in the scene), a drag moves it, the
// handle resizes it, and the right-click menu replaces, deletes or restacks it; the window
// adds new images through add_image. Plugs into the editor through its image hooks
// (content_image_press/move/release) and chains leaving_page and page_content_changed.
//
// Every operation runs on the one-page snapshot of the shown page and becomes one undo step
// on the editor's stack that swaps the page for the snapshot before or after. The selection
// is remembered by its rectangle, never by the image's index (which shifts when objects are
// added or removed); undo and redo select the rectangle the image has in the state they
// restore.
//
// GUI thread only. The hooks and the menu never throw: a failed operation started by the
// mouse or the menu is shown in a warning named after the operation. The public operations
// throw (MorvenaError) and leave the page unchanged on failure.
#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class EditorWidget;
class PdfDocument;
class QGraphicsRectItem;
class QMenu;
class QMouseEvent;

// Side of the resize handle in screen pixels.
inline constexpr double IMAGE_GRIP_SIDE = 9.0;
// Scene stacking of the selection frame and its handle: above every overlay.
inline constexpr double Z_IMAGE_FRAME = 9000;
inline constexpr double Z_IMAGE_GRIP = 9001;

class ContentImages : public QObject {
  Q_OBJECT
public:
  // Owned by the editor (a child); `document` is the editor's document, changed by the
  // operations, and must outlive this.
  ContentImages(EditorWidget* editor, PdfDocument* document);

  // Asks for a picture file (parent, title, filter); empty when cancelled. A file dialog by
  // default; the window passes its own replaceable dialog.
  std::function<QString(QWidget*, const QString& title, const QString& filter)> choose_file;

  // The selected image's rectangle (top-left page points), or nullopt.
  std::optional<QRectF> selection() const { return selection_; }
  QGraphicsRectItem* frame_item() const { return frame_; }
  QGraphicsRectItem* grip_item() const { return grip_; }
  // Shows the frame and handle round `rect` and remembers it; clear_selection removes both
  // and ends any gesture.
  void select(const QRectF& rect);
  void clear_selection();

  // The rectangle of the image of the shown page's content under the scene point; nullopt
  // without a shown page, without an image there, and when the page cannot be read.
  std::optional<QRectF> image_at(const QPointF& scene_point) const;

  // The image menu for the current selection (replace, bring to front, send to back,
  // delete), built but not shown; its entries act on the rectangle selected now and are
  // disabled without a selection.
  std::unique_ptr<QMenu> build_menu();

  // The image at `rect` gets the picture of the file at `path` (asked through choose_file
  // when empty; nothing when none is chosen): inside its frame with the picture's own
  // proportions, centred, or stretched to fill it. In the menu, Shift held fills.
  enum class ReplaceFit { Inside, Fill };
  void replace_image(const QRectF& rect, QString path = {}, ReplaceFit fit = ReplaceFit::Inside);
  // Removes the image at `rect`; the selection is cleared.
  void delete_image(const QRectF& rect);
  // Brings the image at `rect` to the front (content::ORDER_FRONT) or sends it to the back
  // (content::ORDER_BACK) of the page's drawing.
  void restack_image(const QRectF& rect, const QString& where);
  // Puts the picture of the file at `path` into the shown page's content, on top, filling
  // `rect`; without one, a third of the page wide with the picture's proportions, centred.
  // The new image is selected. Throws MorvenaError without a shown page.
  void add_image(const QString& path, std::optional<QRectF> rect = {});

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  friend class ImageCmd;
  enum class Gesture { None, Move, Resize };

  bool press(const QPointF& scene_point, QMouseEvent* event);
  bool move(const QPointF& scene_point, QMouseEvent* event);
  bool release(const QPointF& scene_point);
  bool context_menu(const QPoint& view_pos, const QPoint& global_pos);
  // Runs `op` on the shown page's snapshot, swaps the page for the result and pushes the
  // undo step; `before`/`after` are the selections of the two states.
  void run(const QString& text, const std::function<QByteArray(const QByteArray&)>& op,
           std::optional<QRectF> before, std::optional<QRectF> after);
  // Runs `action`, showing a warning titled `text` when it fails.
  void guarded(const QString& text, const std::function<void()>& action);
  void show_selection(std::optional<QRectF> rect);

  EditorWidget* editor_;
  PdfDocument* document_;
  std::optional<QRectF> selection_;
  QGraphicsRectItem* frame_ = nullptr; // in the editor's scene while shown
  QGraphicsRectItem* grip_ = nullptr;
  Gesture gesture_ = Gesture::None;
  QPointF origin_;             // scene point of the press
  QRectF rect0_;               // selection at the press
  QRectF current_;             // selection while dragging
  QPointer<QWidget> viewport_; // the editor's viewport, watched for context menus
};
