/*
 * Lets the user pick an image of the page's own content and move, resize, replace, restack or
 * delete it, and adds new ones. The editor's hooks feed press, move and release, which only shift
 * a frame drawn over the page; the PDF bytes change on release or on a menu or delete action.
 * Those edits all go through run, which computes the new page, installs it, selects the result and
 * pushes an undo command. An image is identified by its rectangle, looked up again in the page
 * bytes, and rect0_ holds the rectangle that guarded returns to when an edit fails.
 */
#include "ui/editor/content_images.h"

#include "core/content/image_objects.h"
#include "core/content/image_order.h"
#include "core/content/page_edit.h"
#include "core/content/picture.h"
#include "core/document/document.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "ui/editor/editor.h"
#include "ui/editor/page_bytes_command.h"

#include <QBrush>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPen>
#include <QUndoCommand>
#include <algorithm>
#include <cmath>
#include <exception>

namespace {

const QColor FRAME_COLOR(91, 155, 213);
constexpr int FRAME_FILL_ALPHA = 30;
constexpr double FRAME_PEN_WIDTH = 1.4; // screen pixels (cosmetic)
// Below this sum of coordinate differences a drag counts as no change.
constexpr double DRAG_THRESHOLD = 0.5;

QString picture_filter() { return ::tr("Immagini (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"); }

QByteArray read_file(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw MorvenaError(fill(::tr("file non leggibile: {}"), {path}));
  return file.readAll();
}

// The index of the image of the one-page PDF `data` found by `rect`.
int index_by_rect(const QByteArray& data, const QRectF& rect) {
  // Page 0 is the only page of `data`. The lookup is repeated for every edit, so no image index is
  // kept from one state of the page to another.
  const std::optional<QVariantMap> found = content::find_by_rect(data, 0, rect);
  if (!found)
    throw MorvenaError(::tr("immagine non piu' trovata nella pagina"));
  return found->value(QStringLiteral("index")).toInt();
}

// `picture`'s proportions, as large as fits inside `frame`, centred in it.
QRectF fitted_inside(const QRectF& frame, const QSize& picture) {
  // For a 200 x 100 frame and a 400 x 400 picture the scale is min(0.5, 0.25) = 0.25: the result
  // is 100 x 100, with 50 free on the left and on the right. An empty size would divide by zero,
  // so the frame is returned as it is.
  if (picture.isEmpty() || frame.isEmpty())
    return frame;
  const double scale = std::min(frame.width() / picture.width(), frame.height() / picture.height());
  QRectF out(0, 0, picture.width() * scale, picture.height() * scale);
  out.moveCenter(frame.center());
  return out;
}

} // namespace

// One edit of the page's own content (see PageBytesCmd) that also selects the rectangle the
// image has in the state the page returns to.
class ImageCmd : public PageBytesCmd {
public:
  // An empty rectangle means that the image does not exist in that state: rect_before is empty for
  // an added image, rect_after for a deleted one, and showing it clears the selection.
  ImageCmd(ContentImages* images, EditorWidget* editor, PdfDocument* document,
           const QString& page_id, const QString& text, QByteArray before, QByteArray after,
           std::optional<QRectF> rect_before, std::optional<QRectF> rect_after)
      : PageBytesCmd(editor, document, page_id, text, std::move(before), std::move(after)),
        images_(images), rect_before_(rect_before), rect_after_(rect_after) {}

protected:
  // The QPointer turns null when the ContentImages is destroyed, and installed() dereferences it
  // without a test of its own.
  bool can_install() const override { return images_ != nullptr; }
  void installed(bool after) override {
    images_->show_selection(after ? rect_after_ : rect_before_);
  }

private:
  QPointer<ContentImages> images_;
  std::optional<QRectF> rect_before_, rect_after_;
};

ContentImages::ContentImages(EditorWidget* editor, PdfDocument* document)
    : QObject(editor), editor_(editor), document_(document) {
  // Kept as a replaceable function: replace_image calls it only when it is given no path, and
  // takes an empty answer as a cancelled choice.
  choose_file = [](QWidget* parent, const QString& title, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
  };
  EditorHooks& h = editor_->hooks();
  h.content_image_press = [this](const QPointF& p, QMouseEvent* e) { return press(p, e); };
  h.content_image_move = [this](const QPointF& p, QMouseEvent* e) { return move(p, e); };
  h.content_image_release = [this](const QPointF& p, QMouseEvent*) { return release(p); };
  h.content_image_delete = [this] {
    if (!selection_)
      return false;
    // A copy, because the edit clears selection_ through page_content_changed while the rectangle
    // is still needed. True is returned even when the edit fails, as guarded has already reported
    // it.
    const QRectF rect = *selection_;
    guarded(::tr("Elimina immagine"), [&] { delete_image(rect); });
    return true;
  };
  auto prev_leaving = h.leaving_page;
  h.leaving_page = [this, prev_leaving] {
    clear_selection();
    if (prev_leaving)
      prev_leaving();
  };
  // Another feature's edit may have moved what the frame shows; an image edit selects
  // again after this.
  auto prev_content = h.page_content_changed;
  h.page_content_changed = [this, prev_content](const QString& page_id) {
    clear_selection();
    if (prev_content)
      prev_content(page_id);
  };
  connect(editor_, &EditorWidget::toolChanged, this, [this](const QString& name) {
    // The frame belongs to the select tool alone, so switching to another tool drops it together
    // with any drag in progress.
    if (name != QLatin1String("select"))
      clear_selection();
  });
  viewport_ = editor_->viewport();
  viewport_->installEventFilter(this);
}

void ContentImages::select(const QRectF& rect) { show_selection(rect); }

// The one place where the frame and its grip are made. They are created at the first selection and
// then only given new rectangles, so calling this at each mouse move during a drag is cheap. The
// gesture is left alone when a rectangle is given.
void ContentImages::show_selection(std::optional<QRectF> rect) {
  if (!rect) {
    clear_selection();
    return;
  }
  selection_ = rect->normalized();
  if (!frame_) {
    frame_ = new QGraphicsRectItem;
    QPen pen(FRAME_COLOR, FRAME_PEN_WIDTH, Qt::DashLine);
    pen.setCosmetic(true);
    frame_->setPen(pen);
    QColor fill_color = FRAME_COLOR;
    fill_color.setAlpha(FRAME_FILL_ALPHA);
    frame_->setBrush(fill_color);
    frame_->setZValue(Z_IMAGE_FRAME);
    editor_->scene()->addItem(frame_);
    grip_ = new QGraphicsRectItem;
    QPen grip_pen(FRAME_COLOR, 1);
    grip_pen.setCosmetic(true);
    grip_->setPen(grip_pen);
    grip_->setBrush(FRAME_COLOR);
    grip_->setZValue(Z_IMAGE_GRIP);
    editor_->scene()->addItem(grip_);
  }
  frame_->setRect(*selection_);
  // The grip is sized in scene units, so dividing by the zoom keeps it the same size on screen: at
  // zoom 2 its side is half of IMAGE_GRIP_SIDE. Below a zoom of 0.2 the divisor stops shrinking,
  // which keeps the grip from growing without limit over the page.
  const double side = IMAGE_GRIP_SIDE / std::max(editor_->zoom(), 0.2);
  grip_->setRect(
      QRectF(selection_->bottomRight() - QPointF(side / 2, side / 2), QSizeF(side, side)));
}

void ContentImages::clear_selection() {
  // Deleting an item also takes it out of the scene. The pointers must be nulled, since
  // show_selection creates new items only when frame_ is null and press tests grip_.
  delete frame_;
  delete grip_;
  frame_ = nullptr;
  grip_ = nullptr;
  selection_.reset();
  if (gesture_ != Gesture::None)
    editor_->viewport()->unsetCursor();
  gesture_ = Gesture::None;
}

// Searches a snapshot of the current page, so it sees the content as the document holds it now.
// Empty when no page is current, when nothing is hit and when the page cannot be read.
std::optional<QRectF> ContentImages::image_at(const QPointF& scene_point) const {
  const int index = editor_->current_index();
  if (index < 0 || !document_)
    return std::nullopt;
  try {
    const std::optional<QVariantMap> found = content::find_image_at(
        document_->snapshot_page(index), 0, scene_point.x(), scene_point.y());
    if (found)
      return content::rect_of(*found);
  } catch (const std::exception&) {
    // An unreadable page has no image to pick.
  }
  return std::nullopt;
}

bool ContentImages::press(const QPointF& scene_point, QMouseEvent*) {
  if (editor_->current_page_id().isEmpty())
    return false;
  // Tested before the image search because the grip is centred on the corner: three quarters of it
  // lie outside the frame, where a press would miss the image and drop the selection.
  if (selection_ && grip_ && grip_->rect().contains(scene_point)) {
    gesture_ = Gesture::Resize;
    origin_ = scene_point;
    rect0_ = current_ = *selection_;
    editor_->viewport()->setCursor(Qt::SizeFDiagCursor);
    return true;
  }
  // Overlays come first: a signature placed on a logo must stay movable.
  for (QGraphicsItem* item : editor_->scene()->items(scene_point)) {
    if (item == frame_ || item == grip_ ||
        item == static_cast<QGraphicsItem*>(editor_->background_item()))
      continue;
    // One selectable item anywhere under the point is enough, even below others that are not
    // selectable. Returning false leaves the press to the editor.
    if (item->flags() & QGraphicsItem::ItemIsSelectable) {
      clear_selection();
      return false;
    }
  }
  const std::optional<QRectF> rect = image_at(scene_point);
  if (!rect) {
    clear_selection();
    return false;
  }
  // Overlay items are deselected first, so that an overlay and a page image are not selected
  // together.
  editor_->scene()->clearSelection();
  show_selection(rect);
  gesture_ = Gesture::Move;
  origin_ = scene_point;
  // Both start equal, so a click without a drag has distance 0 and release edits nothing.
  rect0_ = current_ = *selection_;
  editor_->viewport()->setCursor(Qt::SizeAllCursor);
  emit editor_->statusMessage(
      ::tr("Immagine presa — trascina per spostarla, l'angolo per ridimensionarla (Shift per "
           "stirarla), tasto destro per il resto"));
  return true;
}

bool ContentImages::move(const QPointF& scene_point, QMouseEvent* event) {
  if (gesture_ == Gesture::None)
    return false;
  const double dx = scene_point.x() - origin_.x();
  const double dy = scene_point.y() - origin_.y();
  if (gesture_ == Gesture::Resize) {
    // The floor keeps the divisions below from failing on an image of no width or height.
    const double w0 = std::max(rect0_.width(), 0.01);
    const double h0 = std::max(rect0_.height(), 0.01);
    double w = std::max(w0 + dx, content::MIN_SIZE);
    double h = std::max(h0 + dy, content::MIN_SIZE);
    if (!(event->modifiers() & Qt::ShiftModifier)) {
      // The larger of the two factors wins, so the frame reaches the pointer on at least one axis.
      // Dragging a 100 x 50 image by (20, 0) gives k = max(1.2, 1) = 1.2 and a size of 120 x 60;
      // with Shift it would be 120 x 50.
      const double k = std::max(w / w0, h / h0);
      w = w0 * k;
      h = h0 * k;
    }
    // The top left corner stays fixed, as the grip sits at the opposite one.
    current_ = QRectF(rect0_.topLeft(), QSizeF(w, h));
    emit editor_->statusMessage(
        fill(::tr("{} x {} punti — Shift per cambiare le proporzioni"),
             {QString::number(std::lround(w)), QString::number(std::lround(h))}));
  } else {
    const PageModel* page = editor_->current_page();
    // Computed from rect0_ and the total offset, not from the last position, so rounding or
    // limiting in one step does not build up in the next.
    current_ = rect0_.translated(dx, dy);
    if (page)
      current_ = content::keep_in_page(rect0_, current_, page->width, page->height);
  }
  const Gesture gesture = gesture_;
  show_selection(current_);
  gesture_ = gesture;
  return true;
}

bool ContentImages::release(const QPointF&) {
  if (gesture_ == Gesture::None)
    return false;
  const Gesture gesture = gesture_;
  // The gesture ends before the edit runs: a failure opens a message box, and mouse moves arriving
  // meanwhile must not continue the drag.
  gesture_ = Gesture::None;
  editor_->viewport()->unsetCursor();
  const QRectF old_rect = rect0_;
  const QRectF new_rect = current_;
  if (content::rect_distance(old_rect, new_rect) < DRAG_THRESHOLD)
    return true;
  // The page still has the image at old_rect, since the drag moved only the frame. The operation
  // therefore searches by old_rect and writes new_rect.
  if (gesture == Gesture::Resize) {
    const QString text = ::tr("Ridimensiona immagine");
    guarded(text, [&] {
      run(
          text,
          [&](const QByteArray& data) {
            return content::resize_image(data, 0, index_by_rect(data, old_rect), new_rect);
          },
          old_rect, new_rect);
      emit editor_->statusMessage(fill(::tr("Immagine ridimensionata a {} x {} punti"),
                                       {QString::number(std::lround(new_rect.width())),
                                        QString::number(std::lround(new_rect.height()))}));
    });
  } else {
    const QString text = ::tr("Sposta immagine");
    guarded(text, [&] {
      run(
          text,
          [&](const QByteArray& data) {
            return content::move_image_to(data, 0, index_by_rect(data, old_rect), new_rect);
          },
          old_rect, new_rect);
      emit editor_->statusMessage(
          fill(::tr("Immagine spostata di {} x {} punti"),
               {QString::number(std::lround(new_rect.left() - old_rect.left())),
                QString::number(std::lround(new_rect.top() - old_rect.top()))}));
    });
  }
  return true;
}

// Runs an edit started by the user and turns an exception into a warning titled `text`. rect0_
// must already hold the image's rectangle, which is why the edit methods below that take an
// existing image set it first. If no image is found at its centre, the selection is dropped
// instead.
void ContentImages::guarded(const QString& text, const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    // The failed edit left the page as it was: the frame goes back to where the image is.
    show_selection(image_at(rect0_.center()) ? std::optional<QRectF>(rect0_) : std::nullopt);
    QMessageBox::warning(editor_, text, QString::fromUtf8(e.what()));
  }
}

// `before` and `after` are the image's rectangles in the two states, kept for undo and redo.
// Throws when there is no page or when `op` fails.
void ContentImages::run(const QString& text, const std::function<QByteArray(const QByteArray&)>& op,
                        std::optional<QRectF> before, std::optional<QRectF> after) {
  const QString page_id = editor_->current_page_id();
  const int index = editor_->current_index();
  if (index < 0 || !document_)
    throw MorvenaError(::tr("Apri prima una pagina nella vista Compila."));
  const QByteArray old_page = document_->snapshot_page(index);
  // The operation works on a copy before the document is touched, so an exception here leaves both
  // the page and the undo history as they were.
  const QByteArray new_page = op(old_page);
  {
    EditorWidget::CommandScope scope(editor_);
    content::apply_page_edit(*document_, index, [&](const QByteArray&) { return new_page; });
    editor_->after_base_change(page_id);
  }
  // Must follow the change of the page, because page_content_changed clears the selection.
  show_selection(after);
  editor_->push_undo(std::make_unique<ImageCmd>(this, editor_, document_, page_id, text, old_page,
                                                new_page, before, after));
}

std::unique_ptr<QMenu> ContentImages::build_menu() {
  auto menu = std::make_unique<QMenu>(editor_);
  // A copy taken when the menu is built: the entries act on this image even if the selection
  // changes while the menu is open. Without a selection they are added but disabled.
  const std::optional<QRectF> rect = selection_;
  auto add = [&](const QString& text, std::function<void(const QRectF&)> action) {
    QAction* a = menu->addAction(text);
    a->setEnabled(rect.has_value());
    if (rect)
      connect(a, &QAction::triggered, this, [this, rect, action] { action(*rect); });
  };
  add(::tr("Sostituisci immagine…"), [this](const QRectF& r) {
    guarded(::tr("Sostituisci immagine"), [&] {
      // Shift held on the entry: the picture fills the frame, whatever its proportions.
      const bool fill = QApplication::keyboardModifiers() & Qt::ShiftModifier;
      replace_image(r, {}, fill ? ReplaceFit::Fill : ReplaceFit::Inside);
    });
  });
  menu->addSeparator();
  add(::tr("Porta in primo piano"), [this](const QRectF& r) {
    guarded(::tr("Porta in primo piano"), [&] { restack_image(r, content::ORDER_FRONT); });
  });
  add(::tr("Porta in fondo"), [this](const QRectF& r) {
    guarded(::tr("Porta in fondo"), [&] { restack_image(r, content::ORDER_BACK); });
  });
  menu->addSeparator();
  add(::tr("Elimina immagine"),
      [this](const QRectF& r) { guarded(::tr("Elimina immagine"), [&] { delete_image(r); }); });
  return menu;
}

// Throws when the file cannot be read or the edit fails; cancelling the file choice changes
// nothing.
void ContentImages::replace_image(const QRectF& rect, QString path, ReplaceFit fit) {
  rect0_ = rect;
  if (path.isEmpty())
    path = choose_file(editor_, ::tr("Immagine sostitutiva"), picture_filter());
  if (path.isEmpty())
    return;
  const QByteArray picture = read_file(path);
  // A picture of other proportions goes inside the old frame, centred, unless the user asked
  // for it to fill the frame.
  const QRectF placed =
      fit == ReplaceFit::Fill ? rect : fitted_inside(rect, content::picture_size(picture));
  run(
      ::tr("Sostituisci immagine"),
      [&](const QByteArray& data) {
        // Found once, by the old rectangle, and used again for the resize, so the swap has to
        // leave the image at the same index. Both steps form one operation and are undone
        // together.
        const int index = index_by_rect(data, rect);
        const QByteArray replaced = content::replace_image(data, 0, index, picture);
        return placed == rect ? replaced : content::resize_image(replaced, 0, index, placed);
      },
      rect, placed);
  emit editor_->statusMessage(::tr("Immagine sostituita"));
}

void ContentImages::delete_image(const QRectF& rect) {
  rect0_ = rect;
  run(
      ::tr("Elimina immagine"),
      [&](const QByteArray& data) {
        return content::delete_image(data, 0, index_by_rect(data, rect));
      },
      rect, std::nullopt);
  emit editor_->statusMessage(::tr("Immagine eliminata"));
}

// The rectangle is the same before and after, as only the drawing order changes; undo and redo
// select the image in the same place.
void ContentImages::restack_image(const QRectF& rect, const QString& where) {
  rect0_ = rect;
  const QString text =
      where == content::ORDER_BACK ? ::tr("Porta in fondo") : ::tr("Porta in primo piano");
  run(
      text, [&](const QByteArray& data) { return content::set_order(data, 0, rect, where); }, rect,
      rect);
  emit editor_->statusMessage(text);
}

void ContentImages::add_image(const QString& path, std::optional<QRectF> rect) {
  const PageModel* page = editor_->current_page();
  if (!page)
    throw MorvenaError(::tr("Apri prima una pagina nella vista Compila."));
  const QByteArray picture = read_file(path);
  if (!rect) {
    // Without a rectangle the picture takes a third of the page width and is centred. On a page
    // 600 wide, a picture of 300 x 150 gets w = 200 and h = 200 * 0.5 = 100, with its left edge at
    // 200.
    const QSize size = content::picture_size(picture);
    const double proportion = double(size.height()) / std::max(size.width(), 1);
    const double w = page->width / 3;
    const double h = w * proportion;
    rect = QRectF((page->width - w) / 2, (page->height - h) / 2, w, h);
  }
  const QRectF target = rect->normalized();
  // There is no image to select before the addition, so undoing it clears the selection. This
  // method does not call guarded: exceptions reach the caller.
  run(
      ::tr("Aggiungi immagine"),
      [&](const QByteArray& data) { return content::add_image(data, 0, picture, target); },
      std::nullopt, target);
  emit editor_->statusMessage(::tr("Immagine aggiunta alla pagina"));
}

bool ContentImages::context_menu(const QPoint& view_pos, const QPoint& global_pos) {
  if (editor_->tool() != QLatin1String("select") || editor_->current_page_id().isEmpty())
    return false;
  const QPointF sp = editor_->mapToScene(view_pos);
  // A click inside the current frame keeps that selection, even if another image lies over it;
  // elsewhere the image under the pointer is selected first, so that the entries have a target.
  if (!selection_ || !selection_->contains(sp)) {
    const std::optional<QRectF> rect = image_at(sp);
    if (!rect)
      return false;
    show_selection(rect);
  }
  // popup() returns at once, so the menu has to outlive this function: ownership is released here
  // and the menu deletes itself when it closes.
  QMenu* menu = build_menu().release();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(global_pos);
  return true;
}

bool ContentImages::eventFilter(QObject* watched, QEvent* event) {
  // The viewport outlives the editor's destructor by a little: the editor is reached only
  // for an event that is a context menu of the live viewport.
  if (event->type() == QEvent::ContextMenu && watched == viewport_) {
    auto* e = static_cast<QContextMenuEvent*>(event);
    // The event is consumed only when a menu was opened; otherwise it goes on to its usual
    // handling.
    if (context_menu(e->pos(), e->globalPos())) {
      e->accept();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}
