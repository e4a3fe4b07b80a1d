// The editor's mouse: presses in order of precedence, the tools' gestures, double clicks and
// Control + wheel zoom.
#include "ui/editor/editor.h"

#include "core/document/document.h"
#include "core/i18n/i18n.h"
#include "ui/items/items.h"

#include <QBrush>
#include <QGraphicsPathItem>
#include <QGraphicsRectItem>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPen>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The fill is translucent (alpha 100 of 255), so the text under the swipe stays readable while the
// button is held.
const QColor HIGHLIGHT_DRAG_FILL(255, 235, 59, 100);
const QColor FIELD_DRAG_LINE(91, 155, 213);
const QColor FIELD_DRAG_FILL(91, 155, 213, 40);
// A new stroke point is taken when the pointer has moved more than this (Manhattan).
constexpr double STROKE_STEP = 0.7;
// A highlight must be larger than this in both directions.
constexpr double HIGHLIGHT_MIN = 3.0;
// The rectangle or path being drawn lies above everything else while the button is held.
constexpr double Z_GESTURE = 60;

// QMouseEvent gives a fractional position, while the view's mapping to the scene takes whole
// pixels.
QPoint view_pos(const QMouseEvent* e) { return e->position().toPoint(); }

} // namespace

// Maps a viewport position to the scene and limits it to the page: on a page 595 wide, x = -12
// becomes 0 and x = 610 becomes 595. With no current page the point is returned as it is.
QPointF EditorWidget::clamped_scene_point(const QPoint& pos) const {
  const QPointF p = mapToScene(pos);
  const PageModel* page = current_page();
  if (!page)
    return p;
  return QPointF(std::clamp(p.x(), 0.0, page->width), std::clamp(p.y(), 0.0, page->height));
}

void EditorWidget::mousePressEvent(QMouseEvent* event) {
  // In the column, a press on another page makes it the shown page; the press is then its.
  press_on_other_page(event);
  const bool left = event->button() == Qt::LeftButton;
  const bool shown = !current_page_id_.isEmpty();
  const QPointF sp = mapToScene(view_pos(event));
  if (shown && left && rect_pick_) {
    start_temp_rect(clamped_scene_point(view_pos(event)), true);
    temp_rect_tool_ = QStringLiteral("pick");
    event->accept();
    return;
  }
  if (shown && left && hooks_.form_fill_press && hooks_.form_fill_press(sp)) {
    event->accept();
    return;
  }
  if (tool_ == QLatin1String("select") && left && hooks_.content_image_press &&
      hooks_.content_image_press(sp, event)) {
    event->accept();
    return;
  }
  if (!shown || tool_ == QLatin1String("select") || !left) {
    QGraphicsView::mousePressEvent(event);
    return;
  }
  tool_press(clamped_scene_point(view_pos(event)));
  event->accept();
}

void EditorWidget::tool_press(const QPointF& pt) {
  // A spell of typing in another item ends first, so that its undo step comes before the
  // new item's.
  scene_->setFocusItem(nullptr);
  if (tool_ == QLatin1String("textsel")) {
    if (hooks_.text_selection_press)
      hooks_.text_selection_press(pt);
  } else if (tool_ == QLatin1String("textedit")) {
    if (hooks_.edit_text_at)
      hooks_.edit_text_at(pt);
  } else if (tool_ == QLatin1String("text")) {
    auto* box = new TextBoxItem(QString(), style_.font, style_.size, style_.color);
    box->set_text_width(TEXT_BOX_WIDTH);
    add_item(box, pt);
    box->start_edit();
  } else if (tool_ == QLatin1String("comb")) {
    auto* comb = new CombTextItem(QString(), style_.pitch, style_.font, style_.size, style_.color);
    add_item(comb, pt);
    setFocus(Qt::MouseFocusReason);
    comb->setFocus(Qt::MouseFocusReason);
    emit statusMessage(::tr("Scrivi direttamente con la tastiera — Invio per terminare, "
                            "trascina l'angolo per adattare caselle e altezza"));
  } else if (tool_ == QLatin1String("check") || tool_ == QLatin1String("cross") ||
             tool_ == QLatin1String("dot")) {
    const double s = style_.stamp_size;
    auto* stamp = new StampItem(tool_, style_.color, STAMP_LINE_WIDTH, QSizeF(s, s));
    // Centred on the click, even where that overhangs the page edge.
    add_item(stamp, pt - QPointF(s / 2, s / 2));
  } else if (tool_ == QLatin1String("highlight") || tool_ == QLatin1String("redaction")) {
    start_temp_rect(pt, false);
  } else if (FIELD_TOOLS().contains(tool_)) {
    start_temp_rect(pt, true);
  } else if (tool_ == QLatin1String("pen")) {
    start_stroke(pt);
  } else if (tool_ == QLatin1String("sign")) {
    emit signatureRequested(pt);
  }
}

void EditorWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPointF sp = mapToScene(view_pos(event));
  if ((event->buttons() & Qt::LeftButton) && hooks_.content_image_move &&
      hooks_.content_image_move(sp, event)) {
    event->accept();
    return;
  }
  if (hooks_.text_selection_dragging && hooks_.text_selection_dragging()) {
    // The pointer itself, not clamped: beyond the page's edge no word may be near enough.
    if ((event->buttons() & Qt::LeftButton) && hooks_.text_selection_move)
      hooks_.text_selection_move(sp);
    // The move is taken even when no button is held, so the base view does nothing with it while a
    // word selection is open.
    event->accept();
    return;
  }
  if (temp_rect_) {
    update_temp_rect(clamped_scene_point(view_pos(event)));
    event->accept();
    return;
  }
  if (temp_path_) {
    extend_stroke(clamped_scene_point(view_pos(event)));
    event->accept();
    return;
  }
  QGraphicsView::mouseMoveEvent(event);
}

void EditorWidget::mouseReleaseEvent(QMouseEvent* event) {
  const QPointF sp = mapToScene(view_pos(event));
  // Asked for every button and under every tool, so the hook must return false when it has no drag
  // of its own; otherwise the gestures below would never end.
  if (hooks_.content_image_release && hooks_.content_image_release(sp, event)) {
    event->accept();
    return;
  }
  if (hooks_.text_selection_dragging && hooks_.text_selection_dragging()) {
    if (hooks_.text_selection_release)
      hooks_.text_selection_release(clamped_scene_point(view_pos(event)));
    event->accept();
    return;
  }
  // Releasing another button leaves the rectangle or stroke open, while a word selection above
  // ends with any button.
  if (temp_rect_ && event->button() == Qt::LeftButton) {
    finish_temp_rect(clamped_scene_point(view_pos(event)));
    event->accept();
    return;
  }
  if (temp_path_ && event->button() == Qt::LeftButton) {
    finish_stroke();
    event->accept();
    return;
  }
  QGraphicsView::mouseReleaseEvent(event);
}

void EditorWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (hooks_.open_field_properties) {
    // The view lists items from the topmost down, so the upper of two overlapping fields is
    // opened, and a field is found even beneath another kind of item.
    for (QGraphicsItem* under : items(view_pos(event))) {
      if (auto* field = dynamic_cast<FieldItem*>(under)) {
        hooks_.open_field_properties(field);
        event->accept();
        return;
      }
    }
  }
  QGraphicsView::mouseDoubleClickEvent(event);
}

void EditorWidget::wheelEvent(QWheelEvent* event) {
  if (event->modifiers() & Qt::ControlModifier) {
    zoom_anchor_ = event->position();
    zoom_by(event->angleDelta().y() > 0 ? 1.25 : 0.8);
    zoom_anchor_.reset();
    event->accept();
    return;
  }
  // Turning on at the bottom of a page goes to the top of the next one, turning back at the
  // top to the bottom of the previous one; a touchpad's small steps add up to a notch first.
  QScrollBar* bar = verticalScrollBar();
  const int dy = event->angleDelta().y();
  const bool past_bottom = dy < 0 && bar->value() >= bar->maximum();
  const bool past_top = dy > 0 && bar->value() <= bar->minimum();
  const int index = current_index();
  // The column scrolls on through its pages by itself.
  if (!continuous_ && index >= 0 && (past_bottom || past_top) && event->angleDelta().x() == 0 &&
      event->modifiers() == Qt::NoModifier) {
    if ((wheel_past_edge_ < 0) != past_top)
      wheel_past_edge_ = 0; // the other direction starts afresh
    wheel_past_edge_ -= dy;
    event->accept();
    if (std::abs(wheel_past_edge_) < QWheelEvent::DefaultDeltasPerStep)
      return;
    wheel_past_edge_ = 0;
    const int target = index + (past_bottom ? 1 : -1);
    if (target < 0 || target >= document_->page_count())
      return;
    goto_page(target);
    bar->setValue(past_bottom ? bar->minimum() : bar->maximum());
    return;
  }
  wheel_past_edge_ = 0;
  QGraphicsView::wheelEvent(event);
}

// --- rectangles: highlights and new fields ---------------------------------------------------

void EditorWidget::start_temp_rect(const QPointF& pt, bool field) {
  // Only one gesture may be open at a time; a second start would otherwise lose the pointer to an
  // item still in the scene.
  cancel_gestures();
  rect_origin_ = pt;
  // Remembered for the release, which goes by the tool that began the drag and not by the one
  // active then.
  temp_rect_tool_ = tool_;
  temp_rect_ = new QGraphicsRectItem(QRectF(pt, QSizeF(0, 0)));
  if (field) {
    QPen pen(FIELD_DRAG_LINE, 1, Qt::DashLine);
    // A cosmetic pen stays one pixel wide at every zoom.
    pen.setCosmetic(true);
    temp_rect_->setPen(pen);
    temp_rect_->setBrush(FIELD_DRAG_FILL);
  } else {
    temp_rect_->setPen(Qt::NoPen);
    temp_rect_->setBrush(HIGHLIGHT_DRAG_FILL);
  }
  temp_rect_->setZValue(Z_GESTURE);
  temp_rect_->setAcceptedMouseButtons(Qt::NoButton);
  scene_->addItem(temp_rect_);
}

// The origin stays fixed and the rectangle is normalized, so dragging up and left works too: from
// (200, 300) to (150, 280) gives a corner at (150, 280) and a size of 50 × 20.
void EditorWidget::update_temp_rect(const QPointF& pt) {
  if (temp_rect_)
    temp_rect_->setRect(QRectF(rect_origin_, pt).normalized());
}

void EditorWidget::finish_temp_rect(const QPointF& pt) {
  const QRectF r = QRectF(rect_origin_, pt).normalized();
  const QString which = temp_rect_tool_;
  delete temp_rect_;
  temp_rect_ = nullptr;
  temp_rect_tool_.clear();
  if (which == QLatin1String("highlight")) {
    QRectF area = r;
    // A plain swipe along a line of text highlights that text.
    if (r.width() > HIGHLIGHT_MIN && r.height() <= HIGHLIGHT_MIN && hooks_.text_line_under)
      area = hooks_.text_line_under(r);
    if (area.width() > HIGHLIGHT_MIN && area.height() > HIGHLIGHT_MIN)
      add_item(new HighlightItem(area.size()), area.topLeft());
  } else if (which == QLatin1String("redaction")) {
    if (r.width() >= RedactionMarkItem::MIN_SIZE && r.height() >= RedactionMarkItem::MIN_SIZE)
      add_item(new RedactionMarkItem(r.size()), r.topLeft());
  } else if (which == QLatin1String("pick") && rect_pick_) {
    const std::function<void(const QRectF&)> done = std::move(rect_pick_);
    rect_pick_ = nullptr;
    set_tool(tool_); // the tool's own cursor and drag mode again
    done(r);
  } else if (which.startsWith(QLatin1String("campo_")) && hooks_.create_form_field) {
    hooks_.create_form_field(which.mid(int(qstrlen("campo_"))), r);
  }
}

// --- freehand strokes ------------------------------------------------------------------------

void EditorWidget::start_stroke(const QPointF& pt) {
  cancel_gestures();
  stroke_ = {pt};
  temp_path_ = new QGraphicsPathItem();
  QPen pen(style_.pen_color, style_.pen_width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  temp_path_->setPen(pen);
  temp_path_->setZValue(Z_GESTURE);
  temp_path_->setAcceptedMouseButtons(Qt::NoButton);
  scene_->addItem(temp_path_);
  QPainterPath path(pt);
  temp_path_->setPath(path);
}

void EditorWidget::extend_stroke(const QPointF& pt) {
  if (!temp_path_ || stroke_.isEmpty())
    return;
  // The distance is measured from the last point kept, so slow movement still adds up: a step of
  // (0.3, 0.2) is skipped, one of (0.5, 0.4) is taken.
  if ((pt - stroke_.last()).manhattanLength() <= STROKE_STEP)
    return;
  stroke_.append(pt);
  QPainterPath path(stroke_.first());
  for (qsizetype i = 1; i < stroke_.size(); ++i)
    path.lineTo(stroke_.at(i));
  temp_path_->setPath(path);
}

void EditorWidget::finish_stroke() {
  const QList<QPointF> points = stroke_;
  delete temp_path_;
  temp_path_ = nullptr;
  stroke_.clear();
  // A click without movement leaves one point and adds nothing.
  if (points.size() < 2)
    return;
  double x0 = std::numeric_limits<double>::max(), y0 = x0;
  for (const QPointF& p : points) {
    x0 = std::min(x0, p.x());
    y0 = std::min(y0, p.y());
  }
  // The item stands at the top left of its points and holds them relative to it: (10, 40) and (30,
  // 20) give the corner (10, 20) and the local points (0, 20) and (20, 0).
  const QPointF corner(x0, y0);
  QPolygonF local;
  for (const QPointF& p : points)
    local.append(p - corner);
  add_item(new InkItem({local}, style_.pen_color, style_.pen_width), corner);
}

// Drops an open rectangle or stroke without adding anything to the page. It may be called with no
// gesture open.
void EditorWidget::cancel_gestures() {
  delete temp_rect_;
  temp_rect_ = nullptr;
  temp_rect_tool_.clear();
  delete temp_path_;
  temp_path_ = nullptr;
  stroke_.clear();
}
