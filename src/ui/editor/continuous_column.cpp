// The editor's continuous column: every page in one column, the shown page at the scene's
// origin and the others laid out around it as pictures.
//
// The shown page keeps the scene's origin so that everything that works on a page (the
// items, the tools, the features' helpers) works as in single-page mode; when another page
// takes the view's centre the column is laid out again around that page and the view is
// moved by the same amount, so that nothing moves on screen.
#include "core/document/document.h"
#include "core/platform/log.h"
#include "core/render/render_service.h"
#include "ui/editor/editor.h"
#include "ui/items/items.h"
#include "ui/organizer/thumb_overlays.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>

namespace {

// The helpers of a page around the shown one hang from this: it draws nothing itself, takes no
// events, and moves with the page's picture.
class PageLayer : public QGraphicsItem {
public:
  PageLayer() {
    setFlag(QGraphicsItem::ItemHasNoContents);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
  }
  QRectF boundingRect() const override { return {}; }
  void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
};

} // namespace

void EditorWidget::set_continuous(bool on) {
  if (on == continuous_)
    return;
  continuous_ = on;
  if (!on) {
    drop_neighbours();
    column_tops_.clear();
    column_generation_ = -1;
    const PageModel* page = current_page();
    if (page) {
      scene_->setSceneRect(-PAGE_MARGIN, -PAGE_MARGIN, page->width + 2 * PAGE_MARGIN,
                           page->height + 2 * PAGE_MARGIN);
      setSceneRect(scene_->sceneRect());
    }
    return;
  }
  // Scrolling moves the centre onto other pages; a resize or a zoom shows other pages too.
  static const char* kConnected = "continuous_connected";
  if (!property(kConnected).toBool()) {
    setProperty(kConnected, true);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { follow_view_centre(); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
      if (continuous_ && !rebasing_)
        place_neighbours();
    });
  }
  if (current_page())
    lay_out_column();
}

double EditorWidget::page_top(int index) const {
  const int current = current_index();
  if (!continuous_ || current < 0 || index < 0 || index >= column_tops_.size() ||
      current >= column_tops_.size())
    return 0;
  return column_tops_.at(index) - column_tops_.at(current);
}

QList<int> EditorWidget::neighbour_pages() const {
  QList<int> pages = neighbours_.keys();
  std::sort(pages.begin(), pages.end());
  return pages;
}

void EditorWidget::lay_out_column() {
  const int current = current_index();
  if (!continuous_ || current < 0)
    return;
  const QList<PageModel>& pages = document_->pages();
  // The tops change only with the document (a page's size with its generation): scrolling
  // through a long document lays the column out again at every page without walking it.
  if (column_generation_ != document_->generation() || column_tops_.size() != pages.size()) {
    column_tops_.resize(pages.size());
    double y = 0, widest = 0;
    for (qsizetype i = 0; i < pages.size(); ++i) {
      column_tops_[i] = y;
      y += pages.at(i).height + kPageGap;
      widest = std::max(widest, pages.at(i).width);
    }
    column_height_ = y - kPageGap;
    column_width_ = widest;
    column_generation_ = document_->generation();
  }
  const double top = -column_tops_.at(current);
  const double height = column_height_;
  const double widest = column_width_;
  // A new scene rect moves the view (Qt centres a scene that fits, and clamps the scroll
  // values to the new range): the view keeps its centre on the shown page instead, and that
  // move is not the user's scrolling.
  const bool was = rebasing_;
  rebasing_ = true;
  const QPointF keep = mapToScene(viewport()->rect().center());
  scene_->setSceneRect(-PAGE_MARGIN, top - PAGE_MARGIN, widest + 2 * PAGE_MARGIN,
                       height + 2 * PAGE_MARGIN);
  setSceneRect(scene_->sceneRect());
  centerOn(keep);
  rebasing_ = was;
  // The pictures were placed around the previous shown page: they move to their places
  // around this one. After a change of the document they all go and are drawn anew.
  if (neighbours_generation_ != document_->generation()) {
    drop_neighbours();
    neighbours_generation_ = document_->generation();
  }
  for (auto it = neighbours_.cbegin(); it != neighbours_.cend(); ++it)
    if (it.key() < column_tops_.size()) {
      const double y = column_tops_.at(it.key()) - column_tops_.at(current);
      it.value()->setPos(0, y);
      if (QGraphicsItem* layer = neighbour_layers_.value(it.key()))
        layer->setPos(0, y);
    }
  place_neighbours();
}

void EditorWidget::drop_neighbours() {
  qDeleteAll(neighbour_layers_);
  neighbour_layers_.clear();
  qDeleteAll(neighbours_);
  neighbours_.clear();
  neighbour_raw_.clear();
}

int EditorWidget::page_at_column_y(double y) const {
  if (column_tops_.isEmpty())
    return -1;
  // The last page whose top is above y; a gap belongs to the page above it.
  const auto it = std::upper_bound(column_tops_.cbegin(), column_tops_.cend(), y);
  return std::max(0, static_cast<int>(it - column_tops_.cbegin()) - 1);
}

void EditorWidget::follow_view_centre() {
  // A hidden view has no real size yet: its scrolling is the layout's, not the user's.
  if (!continuous_ || rebasing_ || opening_page_ || releasing_ || !isVisible())
    return;
  const int current = current_index();
  if (current < 0 || current >= column_tops_.size())
    return;
  // A column that fits the view whole does not scroll: Qt centres it, and its middle is no
  // page the user went to (a fit done for a view not laid out yet shows this too).
  if (verticalScrollBar()->maximum() <= verticalScrollBar()->minimum()) {
    place_neighbours();
    return;
  }
  const QPointF centre = mapToScene(viewport()->rect().center());
  const int page = page_at_column_y(centre.y() + column_tops_.at(current));
  // After a press on another page the centre may still lie on the page the press left: a
  // small scroll then (a field brought into view) keeps the page pressed on.
  const bool left_by_press = page >= 0 && page < document_->page_count() &&
                             document_->page(page).id == centre_left_by_press_;
  if (!left_by_press)
    centre_left_by_press_.clear();
  if (page < 0 || page == current || page >= document_->page_count() || left_by_press) {
    place_neighbours();
    return;
  }
  const double shift = column_tops_.at(page) - column_tops_.at(current);
  rebasing_ = true;
  open_page(document_->page(page).id);
  centerOn(centre.x(), centre.y() - shift);
  rebasing_ = false;
  place_neighbours();
}

void EditorWidget::scroll_to_page_top() {
  const QRectF shown = mapToScene(viewport()->rect()).boundingRect();
  rebasing_ = true;
  centerOn(shown.center().x(), -kPageGap / 2 + shown.height() / 2);
  rebasing_ = false;
  place_neighbours();
}

void EditorWidget::place_neighbours() {
  const int current = current_index();
  if (!continuous_ || current < 0 || current >= column_tops_.size())
    return;
  const QRectF shown = mapToScene(viewport()->rect()).boundingRect();
  // One screen above and below what shows: scrolling finds those pages drawn already.
  const double base = column_tops_.at(current);
  const double from = shown.top() - shown.height() + base;
  const double to = shown.bottom() + shown.height() + base;
  const int first = page_at_column_y(from);
  const int last = page_at_column_y(to);
  QSet<int> wanted;
  for (int i = std::max(first, 0); i <= last && i < document_->page_count(); ++i)
    if (i != current)
      wanted.insert(i);
  for (auto it = neighbours_.begin(); it != neighbours_.end();) {
    if (wanted.contains(it.key())) {
      ++it;
      continue;
    }
    delete it.value(); // far away (or the shown page now): its picture goes
    delete neighbour_layers_.take(it.key());
    neighbour_raw_.remove(it.key());
    it = neighbours_.erase(it);
  }
  // The live items of pages out of that range go back into their records.
  write_back_far_pages(wanted);
  for (int i : std::as_const(wanted)) {
    if (neighbours_.contains(i))
      continue;
    const PageModel& page = document_->page(i);
    QPixmap blank(std::max(1, int(page.width / 4)), std::max(1, int(page.height / 4)));
    blank.fill(Qt::white);
    auto* picture = new PagePictureItem(blank);
    picture->set_page_size(QSizeF(page.width, page.height));
    picture->setScale(page.width / blank.width());
    picture->setPos(0, column_tops_.at(i) - base);
    picture->setZValue(Z_BACKGROUND);
    picture->setAcceptedMouseButtons(Qt::NoButton);
    scene_->addItem(picture);
    neighbours_.insert(i, picture);
    add_neighbour_layer(i, column_tops_.at(i) - base);
    if (render_) {
      try {
        render_->sync_document(document_);
        render_->request_page(document_->generation(), i, render_scale());
      } catch (const std::exception& e) {
        warn(QStringLiteral("rendering della pagina non richiesto: %1")
                 .arg(QString::fromUtf8(e.what())));
      }
    }
  }
}

void EditorWidget::repaint_live_neighbours() {
  if (!continuous_ || !document_ || releasing_ || neighbours_generation_ != document_->generation())
    return;
  for (int index : neighbour_raw_.keys())
    if (index < document_->page_count() && page_items_.contains(document_->page(index).id))
      neighbour_image(index, neighbour_raw_.value(index));
}

void EditorWidget::add_neighbour_layer(int page_index, double top) {
  auto* layer = new PageLayer;
  layer->setPos(0, top);
  layer->setZValue(Z_COMPARE); // over the picture; the helpers order themselves within
  scene_->addItem(layer);
  neighbour_layers_.insert(page_index, layer);
  if (hooks_.decorate_page)
    hooks_.decorate_page(page_index, layer);
}

void EditorWidget::redecorate_pages() {
  for (auto it = neighbour_layers_.cbegin(); it != neighbour_layers_.cend(); ++it) {
    qDeleteAll(it.value()->childItems());
    if (hooks_.decorate_page)
      hooks_.decorate_page(it.key(), it.value());
  }
}

QVariantList EditorWidget::live_records(const QString& page_id) const {
  const int index = document_->index_of(page_id);
  if (!page_items_.contains(page_id))
    return index < 0 ? QVariantList() : document_->page(index).items;
  QVariantList records;
  for (QGraphicsObject* item : page_items_.value(page_id))
    if (const OverlayItem* overlay = overlay_of(item))
      records.append(overlay->to_dict());
  return records;
}

void EditorWidget::neighbour_image(int page_index, const QImage& image) {
  PagePictureItem* picture = neighbours_.value(page_index);
  if (!picture || image.isNull())
    return;
  const PageModel& page = document_->page(page_index);
  neighbour_raw_.insert(page_index, image);
  static const AssetMap no_assets;
  // The page's overlays are painted over its picture: the page reads as it will export.
  QImage drawn = paint_overlays(image, QSizeF(page.width, page.height), live_records(page.id),
                                assets_ ? *assets_ : no_assets);
  QPixmap pixmap = QPixmap::fromImage(drawn);
  pixmap.setDevicePixelRatio(1.0);
  picture->setPixmap(pixmap);
  picture->setScale(page.width / std::max(image.width(), 1));
}

bool EditorWidget::press_on_other_page(QMouseEvent* event) {
  const int current = current_index();
  if (!continuous_ || current < 0 || current >= column_tops_.size())
    return false;
  const QPointF at = mapToScene(event->position().toPoint());
  const PageModel& shown = document_->page(current);
  if (QRectF(0, 0, shown.width, shown.height).contains(at))
    return false;
  const double base = column_tops_.at(current);
  const int page = page_at_column_y(at.y() + base);
  if (page < 0 || page == current || page >= document_->page_count())
    return false;
  const PageModel& target = document_->page(page);
  const double y = at.y() + base - column_tops_.at(page);
  if (at.x() < 0 || at.x() > target.width || y < 0 || y > target.height)
    return false; // on the canvas between pages
  // That page becomes the shown one, the view staying where it is; the press then lands on it.
  const QPointF centre = mapToScene(viewport()->rect().center());
  const double shift = column_tops_.at(page) - base;
  const int centre_page = page_at_column_y(centre.y() + base);
  const QString left = centre_page >= 0 && centre_page < document_->page_count()
                           ? document_->page(centre_page).id
                           : QString();
  rebasing_ = true;
  open_page(target.id);
  centre_left_by_press_ = left;
  centerOn(centre.x(), centre.y() - shift);
  rebasing_ = false;
  place_neighbours();
  return true;
}

void EditorWidget::fit_width() {
  const PageModel* page = current_page();
  if (!page)
    return;
  const QRectF shown = mapToScene(viewport()->rect()).boundingRect();
  const double width = viewport()->width();
  if (width <= 0)
    return;
  const double next = std::clamp(width / (page->width + 2 * PAGE_MARGIN), ZOOM_MIN, ZOOM_MAX);
  zoom_to(next);
  // The view's top stays where it was.
  const QRectF now = mapToScene(viewport()->rect()).boundingRect();
  centerOn(page->width / 2, shown.top() + now.height() / 2);
}
