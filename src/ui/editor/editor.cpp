// The editor's construction, page display, page picture, zoom, navigation, tools and theme.
#include "ui/editor/editor.h"

#include "core/document/document.h"
#include "core/fonts/font_catalogue.h"
#include "core/i18n/i18n.h"
#include "core/platform/log.h"
#include "core/render/render_service.h"
#include "ui/items/items.h"
#include "ui/theme/theme.h"

#include <QGraphicsPixmapItem>
#include <QPixmap>
#include <QResizeEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QShowEvent>
#include <QUndoStack>
#include <algorithm>
#include <cmath>
#include <exception>

const QStringList& TOOLS() {
  static const QStringList tools = {
      QStringLiteral("select"),      QStringLiteral("textsel"),     QStringLiteral("textedit"),
      QStringLiteral("text"),        QStringLiteral("comb"),        QStringLiteral("check"),
      QStringLiteral("cross"),       QStringLiteral("dot"),         QStringLiteral("highlight"),
      QStringLiteral("pen"),         QStringLiteral("sign"),        QStringLiteral("campo_text"),
      QStringLiteral("campo_check"), QStringLiteral("campo_radio"), QStringLiteral("campo_choice"),
      QStringLiteral("campo_button"), QStringLiteral("redaction")};
  return tools;
}

const QStringList& FIELD_TOOLS() {
  static const QStringList tools = TOOLS().filter(QRegularExpression(QStringLiteral("^campo_")));
  return tools;
}

// The keys are bare field types: the tool "campo_check" corresponds to "check" here.
const QHash<QString, QSizeF>& FIELD_SIZES() {
  static const QHash<QString, QSizeF> sizes = {{QStringLiteral("text"), QSizeF(170.0, 22.0)},
                                               {QStringLiteral("check"), QSizeF(16.0, 16.0)},
                                               {QStringLiteral("radio"), QSizeF(16.0, 16.0)},
                                               {QStringLiteral("choice"), QSizeF(170.0, 22.0)},
                                               {QStringLiteral("button"), QSizeF(100.0, 26.0)}};
  return sizes;
}

// Tries each item class in turn and copies only the properties that class has. A null item fails
// every dynamic_cast, so the map comes back empty.
QVariantMap item_style(const QGraphicsItem* item) {
  QVariantMap style;
  if (const auto* box = dynamic_cast<const TextBoxItem*>(item)) {
    style.insert(QStringLiteral("font_key"), box->font_key());
    style.insert(QStringLiteral("font_size"), box->font_size());
  } else if (const auto* comb = dynamic_cast<const CombTextItem*>(item)) {
    style.insert(QStringLiteral("font_key"), comb->font_key());
    style.insert(QStringLiteral("font_size"), comb->font_size());
    style.insert(QStringLiteral("pitch"), comb->pitch());
  } else if (const auto* stamp = dynamic_cast<const StampItem*>(item)) {
    style.insert(QStringLiteral("line_width"), stamp->line_width());
  } else if (const auto* ink = dynamic_cast<const InkItem*>(item)) {
    style.insert(QStringLiteral("line_width"), ink->line_width());
  }
  return style;
}

// --- scene ---------------------------------------------------------------------------------

EditorScene::EditorScene(EditorWidget* editor) : QGraphicsScene(editor), editor_(editor) {}

// Overlay items know only their scene, so their edits pass through here to the editor, which
// decides whether the command is pushed or dropped.
void EditorScene::push_undo(std::unique_ptr<QUndoCommand> command) {
  editor_->push_undo(std::move(command));
}

void EditorScene::mark_dirty() { emit editor_->documentModified(); }

void EditorScene::discard_empty(QGraphicsItem* item) { editor_->discard_empty_item(item); }

QGraphicsObject* EditorScene::live_item(quint64 identity) { return editor_->live_item(identity); }

// --- construction --------------------------------------------------------------------------

EditorWidget::EditorWidget(PdfDocument* document, RenderService* render, QUndoStack* undo_stack,
                           AssetMap* assets, QWidget* parent)
    : QGraphicsView(parent), document_(document), render_(render), undo_stack_(undo_stack),
      assets_(assets), style_{.font = DEFAULT_FONT()}, scene_(new EditorScene(this)) {
  setObjectName(QStringLiteral("editor"));
  setScene(scene_);
  setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                 QPainter::TextAntialiasing);
  setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
  setDragMode(QGraphicsView::RubberBandDrag);
  setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
  viewport()->setCursor(Qt::ArrowCursor);

  render_timer_.setSingleShot(true);
  render_timer_.setInterval(RENDER_DELAY_MS);
  connect(&render_timer_, &QTimer::timeout, this, &EditorWidget::request_render);
  if (render_)
    connect(render_, &RenderService::imageReady, this, &EditorWidget::on_image_ready);
  connect(scene_, &QGraphicsScene::selectionChanged, this, &EditorWidget::on_selection_changed);
  // An undo or redo may change an item of a page drawn around the shown one. Queued: the
  // window's stack clears itself as it goes, after the document it belongs with.
  if (undo_stack_)
    connect(
        undo_stack_, &QUndoStack::indexChanged, this, [this] { repaint_live_neighbours(); },
        Qt::QueuedConnection);
  // Any scrolling commits an open inline edit: its editor is placed in view coordinates.
  const auto commit = [this] {
    if (hooks_.commit_inline_edit)
      hooks_.commit_inline_edit();
  };
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, commit);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, commit);
  apply_theme();
}

EditorWidget::~EditorWidget() {
  // The window may have freed its stack and model before its child widgets: nothing is
  // pushed or read while the items go, and the scene's signals no longer reach this view.
  undo_stack_ = nullptr;
  releasing_ = true;
  document_ = nullptr;
  // The scene is a child object and outlives this destructor's body. Deleting selected items would
  // otherwise still call on_selection_changed on a half-destroyed editor.
  scene_->disconnect(this);
  cancel_gestures();
  // Only the shown page's items are in the scene, which would delete them itself. Those of other
  // pages have no other owner, so all are deleted here, and each leaves the scene as it goes.
  for (const QList<QGraphicsObject*>& items : std::as_const(page_items_))
    qDeleteAll(items);
  page_items_.clear();
  qDeleteAll(detached_);
  detached_.clear();
}

// --- queries -------------------------------------------------------------------------------

int EditorWidget::current_index() const {
  if (current_page_id_.isEmpty() || !document_)
    return -1;
  return document_->index_of(current_page_id_);
}

// The pointer leads into the document's own page list, so fetch it again after a change to the
// document rather than keeping it.
const PageModel* EditorWidget::current_page() const {
  const int i = current_index();
  return i < 0 ? nullptr : &document_->page(i);
}

double EditorWidget::device_pixel_ratio() const {
  return device_pixel_ratio_override_ ? *device_pixel_ratio_override_ : devicePixelRatioF();
}

// Zoom 6 on a screen of ratio 2 asks for 12 and gets 8; zoom 0.15 at ratio 1 gets 0.3. Beyond
// these limits the view stretches or shrinks the picture.
double EditorWidget::render_scale() const {
  return std::max(std::min(zoom_ * device_pixel_ratio(), RENDER_SCALE_MAX), RENDER_SCALE_MIN);
}

// --- showing a page ------------------------------------------------------------------------

void EditorWidget::open_page(const QString& page_id) {
  if (!document_)
    return;
  const int index = document_->index_of(page_id);
  if (index < 0)
    return;
  if (hooks_.leaving_page)
    hooks_.leaving_page();
  cancel_gestures();
  // A spell of typing ends (and records its undo step) while its item is still in the scene.
  scene_->setFocusItem(nullptr);
  scene_->clearSelection();
  if (!current_page_id_.isEmpty())
    for (QGraphicsObject* item : page_items_.value(current_page_id_))
      if (item->scene() == scene_)
        scene_->removeItem(item);
  // In the column the page left keeps its picture (it becomes one of the pictures around the
  // page shown), and the page shown takes its own picture from there when it had one.
  const int left_index = continuous_ ? current_index() : -1;
  const QImage left_picture = continuous_ && background_ && background_rendered_
                                  ? background_->pixmap().toImage()
                                  : QImage();
  const QImage own_picture = continuous_ && neighbours_generation_ == document_->generation()
                                 ? neighbour_raw_.value(index)
                                 : QImage();
  delete background_;
  background_ = nullptr;
  background_rendered_ = false;

  current_page_id_ = page_id;
  if (!rebasing_)
    centre_left_by_press_.clear(); // a jump: the centre is followed again
  opening_page_ = true;
  const PageModel& page = document_->page(index);
  const double w = page.width, h = page.height;
  if (!continuous_) { // the column lays out its own below
    scene_->setSceneRect(-PAGE_MARGIN, -PAGE_MARGIN, w + 2 * PAGE_MARGIN, h + 2 * PAGE_MARGIN);
    setSceneRect(scene_->sceneRect());
  }

  QPixmap placeholder(std::max(1, int(w)), std::max(1, int(h)));
  placeholder.fill(Qt::white);
  background_ = new PagePictureItem(placeholder);
  background_->set_page_size(QSizeF(w, h));
  background_->setZValue(Z_BACKGROUND);
  background_->setAcceptedMouseButtons(Qt::NoButton);
  background_->setPos(0, 0);
  scene_->addItem(background_);

  make_live(page_id);
  for (QGraphicsObject* item : page_items_.value(page_id))
    scene_->addItem(item);

  if (hooks_.page_shown)
    hooks_.page_shown(page_id);
  render_timer_.stop();
  request_render();
  if (continuous_) {
    lay_out_column();
    if (!own_picture.isNull()) {
      QPixmap picture = QPixmap::fromImage(own_picture);
      picture.setDevicePixelRatio(1.0);
      background_->setPixmap(picture);
      background_->setScale(w / std::max(own_picture.width(), 1));
      background_rendered_ = true;
    }
    if (!left_picture.isNull() && neighbours_.contains(left_index))
      neighbour_image(left_index, left_picture);
    if (!rebasing_)
      scroll_to_page_top(); // a jump shows the page from its top
  }
  opening_page_ = false;
  emit pageChanged(index + 1, document_->page_count());
}

// Opening the page already shown would drop the selection and any gesture, hence the test.
void EditorWidget::ensure_page(const QString& page_id) {
  if (page_id != current_page_id_)
    open_page(page_id);
}

void EditorWidget::goto_page(int index) {
  if (!document_ || !document_->is_open() || document_->pages().isEmpty())
    return;
  index = std::clamp(index, 0, int(document_->pages().size()) - 1);
  const QString& id = document_->page(index).id;
  if (id != current_page_id_)
    open_page(id);
  else if (continuous_)
    scroll_to_page_top(); // the page shown, from its top
}

// On the first page a delta of -1 is clamped back to 0, the page already shown, so nothing
// happens.
void EditorWidget::goto_relative(int delta) {
  const int index = current_index();
  if (index < 0)
    return;
  goto_page(index + delta);
}

void EditorWidget::refresh_current_page() {
  if (!document_)
    return;
  const int index = current_index();
  if (index < 0) {
    if (document_->is_open() && !document_->pages().isEmpty())
      open_page(document_->pages().first().id);
    return;
  }
  // A whole-document change may have given the page another size.
  const PageModel& page = document_->page(index);
  if (background_)
    background_->set_page_size(QSizeF(page.width, page.height));
  if (continuous_) {
    // The column around the page, the view staying on the shown page.
    const bool was = rebasing_;
    rebasing_ = true;
    const QPointF centre = mapToScene(viewport()->rect().center());
    lay_out_column();
    centerOn(centre);
    rebasing_ = was;
  } else {
    scene_->setSceneRect(-PAGE_MARGIN, -PAGE_MARGIN, page.width + 2 * PAGE_MARGIN,
                         page.height + 2 * PAGE_MARGIN);
    setSceneRect(scene_->sceneRect());
  }
  render_timer_.stop();
  request_render();
  // The page may have moved (a reorder): its place is announced again.
  emit pageChanged(index + 1, document_->page_count());
}

// --- page picture --------------------------------------------------------------------------

void EditorWidget::request_render() {
  if (!render_ || !document_)
    return;
  const int index = current_index();
  if (index < 0)
    return;
  try {
    render_->sync_document(document_);
    render_->request_page(document_->generation(), index, render_scale());
    // The pictures around it only when they are not drawn for this zoom yet.
    for (auto it = neighbours_.cbegin(); it != neighbours_.cend(); ++it) {
      const QImage raw = neighbour_raw_.value(it.key());
      const double want = document_->page(it.key()).width * render_scale();
      if (raw.isNull() || std::abs(raw.width() - want) > 1.5)
        render_->request_page(document_->generation(), it.key(), render_scale());
    }
  } catch (const std::exception& e) {
    warn(QStringLiteral("rendering della pagina non richiesto: %1")
             .arg(QString::fromUtf8(e.what())));
  }
}

void EditorWidget::on_image_ready(const QString& key, int generation, int page_index,
                                  const QImage& image, const QString& purpose) {
  Q_UNUSED(key);
  if (purpose != QLatin1String("page") || !document_ || generation != document_->generation())
    return;
  const int index = current_index();
  if (continuous_ && index != page_index) {
    neighbour_image(page_index, image);
    return;
  }
  if (index < 0 || index != page_index || !background_ || image.isNull())
    return;
  QPixmap picture = QPixmap::fromImage(image);
  // The scale below counts device pixels: the picture must not shrink itself by a ratio.
  picture.setDevicePixelRatio(1.0);
  background_->setPixmap(picture);
  background_rendered_ = true;
  const PageModel& page = document_->page(index);
  background_->set_page_size(QSizeF(page.width, page.height));
  background_->setScale(page.width / std::max(image.width(), 1));
}

// --- zoom ----------------------------------------------------------------------------------

void EditorWidget::scale_holding_page(double factor) {
  // The zoom moves the view (about the point under the cursor) in one step; the page that then
  // holds the view's centre is looked for once it is done.
  const bool was = rebasing_;
  rebasing_ = true;
  if (zoom_anchor_) {
    // The point under the cursor stays there (Qt's own anchor needs the pointer over the
    // view, which a wheel turned over it does not always tell).
    const ViewportAnchor anchor = transformationAnchor();
    setTransformationAnchor(QGraphicsView::NoAnchor);
    const QPointF before = mapToScene(zoom_anchor_->toPoint());
    scale(factor, factor);
    const QPointF after = mapToScene(zoom_anchor_->toPoint());
    centerOn(mapToScene(viewport()->rect().center()) - (after - before));
    setTransformationAnchor(anchor);
  } else {
    scale(factor, factor);
  }
  rebasing_ = was;
  if (continuous_)
    follow_view_centre();
}

void EditorWidget::zoom_by(double factor) {
  if (hooks_.commit_inline_edit)
    hooks_.commit_inline_edit();
  const double next = zoom_ * factor;
  // A step that would leave the range is refused, not clamped (products such as 6.4 × 1.25
  // land a rounding error away from the limit and still count as inside).
  constexpr double eps = 1e-9;
  if (!(next >= ZOOM_MIN - eps && next <= ZOOM_MAX + eps))
    return;
  zoom_ = next;
  fit_when_shown_ = false;
  scale_holding_page(factor);
  render_timer_.start();
  emit statusMessage(
      ::tr("Zoom {:.0f}%")
          .replace(QStringLiteral("{:.0f}"), QString::number(std::lround(zoom_ * 100))));
}

void EditorWidget::zoom_to(double zoom) {
  if (hooks_.commit_inline_edit)
    hooks_.commit_inline_edit();
  const double next = std::clamp(zoom, ZOOM_MIN, ZOOM_MAX);
  fit_when_shown_ = false;
  const double factor = next / zoom_;
  zoom_ = next;
  scale_holding_page(factor);
  render_timer_.start();
  emit statusMessage(
      ::tr("Zoom {:.0f}%")
          .replace(QStringLiteral("{:.0f}"), QString::number(std::lround(zoom_ * 100))));
}

void EditorWidget::fit_page() {
  const PageModel* page = current_page();
  if (!page)
    return;
  // The steps of a fit scroll the view through other pages of the column: the shown page
  // stays the shown one until the fit is done.
  const bool was = rebasing_;
  rebasing_ = true;
  resetTransform();
  zoom_ = 1.0;
  fitInView(QRectF(0, 0, page->width, page->height), Qt::KeepAspectRatio);
  zoom_ = transform().m11();
  rebasing_ = was;
  if (continuous_)
    follow_view_centre();
  if (!isVisible())
    fit_when_shown_ = true;
  render_timer_.start();
}

void EditorWidget::showEvent(QShowEvent* event) {
  QGraphicsView::showEvent(event);
  if (fit_when_shown_)
    fit_page();
}

void EditorWidget::resizeEvent(QResizeEvent* event) {
  if (!continuous_) {
    QGraphicsView::resizeEvent(event);
    if (fit_when_shown_ && isVisible())
      fit_page();
    return;
  }
  // In the column a resized view keeps its centre, and with it the page shown; a view not
  // shown before has no centre yet and stays where Qt puts it.
  const bool sized = event->oldSize().isValid() && !event->oldSize().isEmpty();
  const QPointF centre =
      mapToScene(QPoint(event->oldSize().width() / 2, event->oldSize().height() / 2));
  const bool was = rebasing_;
  rebasing_ = true;
  QGraphicsView::resizeEvent(event);
  if (sized)
    centerOn(centre);
  rebasing_ = was;
  if (fit_when_shown_ && isVisible())
    fit_page();
  if (!rebasing_)
    place_neighbours();
}

// --- tools ---------------------------------------------------------------------------------

void EditorWidget::set_tool(const QString& name) {
  if (!TOOLS().contains(name))
    return;
  rect_pick_ = nullptr;
  tool_ = name;
  // A tool change ends typing (an open inline edit included), so that an emptied text box
  // does not stay behind unseen.
  commit_typing();
  if (hooks_.clear_text_selection)
    hooks_.clear_text_selection();
  cancel_gestures();
  if (name == QLatin1String("select")) {
    setDragMode(QGraphicsView::RubberBandDrag);
    viewport()->setCursor(Qt::ArrowCursor);
  } else {
    setDragMode(QGraphicsView::NoDrag);
    if (name == QLatin1String("textsel"))
      viewport()->setCursor(Qt::IBeamCursor);
    else if (name == QLatin1String("textedit"))
      viewport()->setCursor(Qt::PointingHandCursor);
    else
      viewport()->setCursor(Qt::CrossCursor);
  }
  emit toolChanged(name);
}

void EditorWidget::pick_rectangle(std::function<void(const QRectF&)> done) {
  cancel_gestures();
  rect_pick_ = std::move(done);
  setDragMode(QGraphicsView::NoDrag);
  viewport()->setCursor(Qt::CrossCursor);
}

// A tool that depends on a feature is available once that feature has set its hook. Unknown names
// fall through to the last test and give false.
bool EditorWidget::tool_available(const QString& name) const {
  if (name == QLatin1String("textsel"))
    return bool(hooks_.text_selection_press);
  if (name == QLatin1String("textedit"))
    return bool(hooks_.edit_text_at);
  if (FIELD_TOOLS().contains(name))
    return bool(hooks_.create_form_field);
  return TOOLS().contains(name);
}

void EditorWidget::apply_theme() {
  // The brush holds the colour read now, so a change of theme shows only after another call.
  setBackgroundBrush(QColor(theme::role_color(QStringLiteral("canvas"))));
  viewport()->update();
}
