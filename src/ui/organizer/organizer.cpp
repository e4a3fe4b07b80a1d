/*
 * Fills the grid with one card per page of the document and keeps the pictures on the cards
 * current. rebuild() takes each icon from the cache or asks the renderer for it, and
 * on_image_ready() later caches the picture that arrives and puts it on its card. Three maps keyed
 * by page id work together: the finished icon, the rendered page without overlays, and the
 * fingerprint of the overlays drawn on it. A zoom resizes the cards at once, while new pictures
 * wait for rerender_timer_.
 */
#include "ui/organizer/organizer.h"

#include "core/document/document.h"
#include "core/i18n/i18n.h"
#include "core/platform/log.h"
#include "ui/organizer/card_painting.h"
#include "ui/organizer/page_list.h"
#include "ui/organizer/thumb_overlays.h"

#include <QLabel>
#include <QPixmap>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// The tooltip of the card of page `index` (0-based) out of `total`.
QString card_tip(int index, int total) {
  return fill(::tr("Pagina {} di {}\nDoppio click: apri nell'editor\nTasto destro: sposta, "
                   "ruota, estrai…"),
              {QString::number(index + 1), QString::number(total)});
}

} // namespace

OrganizerView::OrganizerView(PdfDocument* document, ThumbRenderer* renderer, QUndoStack* undo_stack,
                             QWidget* parent)
    : QWidget(parent), document_(document), renderer_(renderer), undo_stack_(undo_stack) {
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  list_ = new PageList(this);
  list_->setItemDelegate(new CardDelegate(list_));
  // At the starting width of 150 the icons are 150 x 195.
  list_->setIconSize(QSize(thumb_width_, thumb_h()));
  // Files come from the system's file browser, named as the system names it.
#ifdef Q_OS_WIN
  hint_ = new QLabel(::tr("Nessun documento aperto\n\nApri un PDF (Ctrl+O) oppure trascina "
                          "qui\nfile PDF o immagini da Esplora risorse"),
                     this);
#else
  hint_ = new QLabel(::tr("Nessun documento aperto\n\nApri un PDF (Ctrl+O) oppure trascina "
                          "qui\nfile PDF o immagini dal file manager"),
                     this);
#endif
  hint_->setObjectName(QStringLiteral("hint"));
  hint_->setAlignment(Qt::AlignCenter);
  lay->addWidget(list_);
  lay->addWidget(hint_);
  list_->hide();

  rerender_timer_.setSingleShot(true);
  rerender_timer_.setInterval(350);
  connect(&rerender_timer_, &QTimer::timeout, this, &OrganizerView::rerender);
  connect(list_, &PageList::orderDropped, this, &OrganizerView::on_order_dropped);
  connect(list_, &PageList::dragCancelled, this, &OrganizerView::reapply_cached_icons);
  connect(list_, &PageList::zoomStep, this, &OrganizerView::zoom_thumbs);
  connect(list_, &PageList::filesDropped, this, &OrganizerView::filesDropped);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(list_, &QWidget::customContextMenuRequested, this,
          &OrganizerView::gridContextMenuRequested);
  // An item without a page id, such as the slot shown during a drag, activates nothing.
  connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* it) {
    const QString id = PageList::page_id(it);
    if (!id.isEmpty())
      emit pageActivated(id);
  });
}

OrganizerView::~OrganizerView() = default;

// Leaves room around the thumbnail and for the page number band: at width 150 the card is 184 x
// 249 (195 + 28 + 26).
QSize OrganizerView::card_size() const {
  return QSize(thumb_width_ + 34, thumb_h() + LABEL_H + 26);
}

QStringList OrganizerView::doc_ids() const {
  QStringList ids;
  ids.reserve(document_->pages().size());
  for (const PageModel& p : document_->pages())
    ids.append(p.id);
  return ids;
}

QIcon OrganizerView::placeholder_icon() const {
  return QIcon(thumb_placeholder_picture(thumb_width_, thumb_h()));
}

void OrganizerView::refresh(const QList<int>& select_indices) {
  rebuild(select_indices, {}, false);
}

void OrganizerView::refresh(const QStringList& select_ids) { rebuild({}, select_ids, true); }

void OrganizerView::rebuild(const QList<int>& indices, const QStringList& ids, bool by_ids) {
  // During a drag the carried items are outside the list, where clear() does not reach them, so
  // the drag has to end before the grid is emptied.
  list_->cancel_drag();
  // While this is set, on_order_dropped() returns at once, so a half-built grid is never taken for
  // a new page order.
  refreshing_ = true;
  list_->setUpdatesEnabled(false);
  list_->clear();
  if (!document_->is_open()) {
    list_->setUpdatesEnabled(true);
    list_->hide();
    hint_->show();
    refreshing_ = false;
    return;
  }
  list_->show();
  hint_->hide();
  // The renderer has to know the model before the loop below requests pages of it.
  if (renderer_)
    renderer_->sync_document(document_);

  const int total = document_->pages().size();
  const QIcon placeholder = placeholder_icon();
  const QSize card = card_size();
  // Sent with each request; on_image_ready() drops a picture whose generation is no longer the
  // document's.
  const int generation = document_->generation();
  // Cleared by the first failed request, so that one failure gives one warning and not one for
  // each remaining page.
  bool requesting = true;
  for (int i = 0; i < total; ++i) {
    const PageModel& page = document_->page(i);
    auto* it = new QListWidgetItem();
    // PageList::page_id() reads this role, and selection, drag and context menu identify the card
    // by it.
    it->setData(Qt::UserRole, page.id);
    it->setText(QString::number(i + 1));
    it->setToolTip(card_tip(i, total));
    it->setSizeHint(card);
    // compose_thumb() does not touch thumb_cache_, so this iterator is still valid when the new
    // icon is assigned through it.
    auto cached = thumb_cache_.find(page.id);
    // Overlays changed since the picture was drawn (the editor wrote its items back, an undo):
    // the same rendered page with the overlays of now.
    if (cached != thumb_cache_.end() && page_pictures_.contains(page.id) &&
        drawn_overlays_.value(page.id) != overlay_fingerprint(page.items))
      *cached = compose_thumb(page, page_pictures_.value(page.id));
    if (cached != thumb_cache_.end()) {
      it->setIcon(*cached);
    } else {
      it->setIcon(placeholder);
      if (renderer_ && requesting) {
        try {
          // Twice the card's width, because the icon is shown at device pixel ratio 2: a 150 wide
          // thumbnail is requested 300 pixels wide.
          renderer_->request_thumb(generation, i, thumb_width_ * 2, page.width);
        } catch (...) {
          // The model could not be serialized for the renderer: the cards keep their
          // placeholders, the grid is still usable.
          warn(QStringLiteral("richiesta miniature fallita"));
          requesting = false;
        }
      }
    }
    list_->addItem(it);
  }

  // Selection: by ids when given, otherwise by indices; the first becomes current without
  // changing the selection.
  QList<int> rows;
  if (by_ids) {
    QHash<QString, int> row_of;
    for (int i = 0; i < total; ++i)
      row_of.insert(document_->page(i).id, i);
    // Rows follow the order of `ids`, so the first id found becomes current even if its card is
    // not the topmost. Ids no longer in the document are skipped.
    for (const QString& id : ids)
      if (row_of.contains(id))
        rows.append(row_of.value(id));
  } else {
    for (int i : indices)
      if (i >= 0 && i < total)
        rows.append(i);
  }
  for (int r : rows)
    list_->item(r)->setSelected(true);
  if (!rows.isEmpty())
    list_->setCurrentItem(list_->item(rows.first()), QItemSelectionModel::NoUpdate);
  list_->setUpdatesEnabled(true);
  refreshing_ = false;
  emit statusMessage(fill(::tr_n("{} pagina|{} pagine", total), {QString::number(total)}));
}

void OrganizerView::retranslate() {
  for (int i = 0; i < list_->count(); ++i)
    list_->item(i)->setToolTip(card_tip(i, list_->count()));
}

// Forgets the pictures of these pages but leaves their cards alone: the old icon stays until the
// next rebuild, which finds nothing cached and requests a new one. Indices are turned into ids
// through the document as it is now, so call this while they still point at the pages meant.
void OrganizerView::mark_stale(const QList<int>& indices) {
  for (int i : indices)
    if (i >= 0 && i < document_->pages().size()) {
      const QString& id = document_->page(i).id;
      thumb_cache_.remove(id);
      page_pictures_.remove(id);
      drawn_overlays_.remove(id);
    }
}

// The three maps are emptied together, so that no picture or fingerprint outlasts the icon it
// belongs to. Icons already on cards stay there.
void OrganizerView::clear_cache() {
  thumb_cache_.clear();
  page_pictures_.clear();
  drawn_overlays_.clear();
}

// `picture` itself stays free of overlays; rebuild() relies on that to draw changed overlays over
// the stored copy without a new render. The fingerprint recorded here is what rebuild() compares
// to notice such a change.
QIcon OrganizerView::compose_thumb(const PageModel& page, const QImage& picture) {
  static const AssetMap no_assets;
  QImage drawn = page.items.isEmpty() ? picture
                                      : paint_overlays(picture, QSizeF(page.width, page.height),
                                                       page.items, assets_ ? *assets_ : no_assets);
  drawn_overlays_.insert(page.id, overlay_fingerprint(page.items));
  QPixmap pm = QPixmap::fromImage(drawn);
  // A 300 x 390 pixel picture then fills a 150 x 195 icon.
  pm.setDevicePixelRatio(2.0);
  return QIcon(pm);
}

void OrganizerView::on_image_ready(const QString& key, int generation, int page_index,
                                   const QImage& image, const QString& purpose) {
  Q_UNUSED(key);
  if (purpose != QLatin1String("thumb") || generation != document_->generation())
    return;
  if (page_index < 0 || page_index >= document_->pages().size() || image.isNull())
    return;
  // Fitted into the box at the present width, which may have changed since the request. The
  // proportions are kept: a 300 x 600 image in a 300 x 390 box becomes 195 x 390.
  const QImage scaled =
      image.scaled(thumb_width_ * 2, thumb_h() * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  const PageModel& page = document_->page(page_index);
  const QString id = page.id;
  page_pictures_.insert(id, scaled);
  const QIcon icon = compose_thumb(page, scaled);
  thumb_cache_.insert(id, icon);
  // During a drag the cards are shifted, so row `page_index` may hold another page or the slot.
  // The icon is then only cached, and reapply_cached_icons() shows it if the drag is cancelled.
  QListWidgetItem* it = list_->item(page_index);
  if (it && PageList::page_id(it) == id)
    it->setIcon(icon);
}

void OrganizerView::reapply_cached_icons() {
  // Thumbnails that arrived while their cards were out of the grid (dragged) were cached
  // but could not be shown; the cards are back now.
  for (int r = 0; r < list_->count(); ++r) {
    QListWidgetItem* it = list_->item(r);
    const auto cached = thumb_cache_.constFind(PageList::page_id(it));
    // Comparing cache keys leaves alone the cards that already show the cached icon.
    if (cached != thumb_cache_.constEnd() && it->icon().cacheKey() != cached->cacheKey())
      it->setIcon(*cached);
  }
}

void OrganizerView::set_thumb_width(int width) {
  // Clamping comes before the comparison, so zooming further at a limit changes nothing and starts
  // no render.
  const int w = std::clamp(width, MIN_THUMB_W, MAX_THUMB_W);
  if (w == thumb_width_)
    return;
  // Set first, because thumb_h() and card_size() compute from it.
  thumb_width_ = w;
  list_->setIconSize(QSize(thumb_width_, thumb_h()));
  const QSize card = card_size();
  for (int r = 0; r < list_->count(); ++r)
    list_->item(r)->setSizeHint(card);
  emit statusMessage(
      fill(::tr("Zoom miniature {}%"), {QString::number(thumb_width_ * 100 / BASE_THUMB_W)}));
  // Starting a running timer restarts its interval, so a quick series of zoom steps ends in a
  // single render.
  rerender_timer_.start();
}

// Only the sign of `step` counts, and zero zooms out. From 150 a step in gives 177, and a step out
// from there returns to 150.
void OrganizerView::zoom_thumbs(int step) {
  const double w = step > 0 ? thumb_width_ * 1.18 : thumb_width_ / 1.18;
  set_thumb_width(static_cast<int>(std::lround(w)));
}

void OrganizerView::reset_zoom() { set_thumb_width(BASE_THUMB_W); }

void OrganizerView::rerender() {
  // Read before refresh() empties the grid; the cache goes too, since its pictures were made for
  // the former width.
  const QStringList keep = selected_ids();
  clear_cache();
  refresh(keep);
}

// Rows come in ascending order; insert_file() relies on that when it takes the last one.
QList<int> OrganizerView::selected_indices() const {
  QList<int> rows;
  for (int r = 0; r < list_->count(); ++r)
    if (list_->item(r)->isSelected())
      rows.append(r);
  return rows;
}

QStringList OrganizerView::selected_ids() const {
  QStringList ids;
  for (int r = 0; r < list_->count(); ++r)
    if (list_->item(r)->isSelected() && !PageList::page_id(list_->item(r)).isEmpty())
      ids.append(PageList::page_id(list_->item(r)));
  return ids;
}

void OrganizerView::select_only(int row) {
  if (row < 0 || row >= list_->count())
    return;
  list_->clearSelection();
  list_->item(row)->setSelected(true);
  list_->setCurrentRow(row, QItemSelectionModel::Current);
}

QString OrganizerView::page_id_at(const QPoint& pos) const {
  return PageList::page_id(list_->itemAt(pos));
}

QPoint OrganizerView::map_grid_to_global(const QPoint& pos) const {
  return list_->viewport()->mapToGlobal(pos);
}
