#include "ui/organizer/organizer.h"

#include "core/document/document.h"
#include "core/i18n/i18n.h"
#include "core/platform/log.h"
#include "ui/organizer/card_painting.h"
#include "ui/organizer/page_list.h"
#include "ui/organizer/thumb_overlays.h"

#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QScrollBar>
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
  // Scrolling asks for the cards that come into view once it pauses, not at every step.
  visible_timer_.setSingleShot(true);
  visible_timer_.setInterval(30);
  connect(&visible_timer_, &QTimer::timeout, this, [this] { request_visible(); });
  const auto later = [this] { visible_timer_.start(); };
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, later);
  connect(list_->verticalScrollBar(), &QScrollBar::rangeChanged, this, later);
  list_->viewport()->installEventFilter(this);
  connect(list_, &PageList::orderDropped, this, &OrganizerView::on_order_dropped);
  connect(list_, &PageList::dragCancelled, this, [this] {
    reapply_cached_icons();
    visible_timer_.start();
  });
  connect(list_, &PageList::zoomStep, this, &OrganizerView::zoom_thumbs);
  connect(list_, &PageList::filesDropped, this, &OrganizerView::filesDropped);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(list_, &QWidget::customContextMenuRequested, this,
          &OrganizerView::gridContextMenuRequested);
  connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* it) {
    const QString id = PageList::page_id(it);
    if (!id.isEmpty())
      emit pageActivated(id);
  });
}

OrganizerView::~OrganizerView() = default;

bool OrganizerView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_->viewport() &&
      (event->type() == QEvent::Resize || event->type() == QEvent::Show))
    visible_timer_.start();
  return QWidget::eventFilter(watched, event);
}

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
  list_->cancel_drag();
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
  if (renderer_)
    renderer_->sync_document(document_);

  const int total = document_->pages().size();
  placeholder_ = placeholder_icon();
  const QSize card = card_size();
  // Thumbnails asked for by an earlier grid are asked for again as their cards show.
  if (renderer_ && !requested_.isEmpty())
    renderer_->cancel_thumbs();
  requested_.clear();
  row_hint_.clear();
  row_hint_.reserve(total);
  QStringList dropped;
  for (int i = 0; i < total; ++i) {
    const PageModel& page = document_->page(i);
    auto* it = new QListWidgetItem();
    it->setData(Qt::UserRole, page.id);
    it->setText(QString::number(i + 1));
    it->setToolTip(card_tip(i, total));
    it->setSizeHint(card);
    row_hint_.insert(page.id, i);
    const Thumb* cached = thumbs_.peek(page.id);
    // Overlays changed since the picture was drawn (the editor wrote its items back, an undo):
    // the same rendered page with the overlays of now.
    if (cached && cached->overlays != overlay_fingerprint(page.items)) {
      dropped += thumbs_.insert(page.id, compose_thumb(page, cached->picture));
      cached = thumbs_.peek(page.id);
    }
    it->setIcon(cached ? QIcon(cached->card()) : placeholder_);
    list_->addItem(it);
  }

  // Selection: by ids when given, otherwise by indices; the first becomes current without
  // changing the selection.
  QList<int> rows;
  if (by_ids) {
    QHash<QString, int> row_of;
    for (int i = 0; i < total; ++i)
      row_of.insert(document_->page(i).id, i);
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
  forget_thumbs(dropped);
  request_visible(true);
  emit statusMessage(fill(::tr_n("{} pagina|{} pagine", total), {QString::number(total)}));
}

QList<int> OrganizerView::wanted_rows(qsizetype* on_screen_count) const {
  *on_screen_count = 0;
  const int n = list_->count();
  if (n == 0)
    return {};
  // (Asking a row's rectangle makes Qt carry out a layout it had put off.)
  const QRect screen = list_->viewport()->rect();
  const int margin = std::max(screen.height(), card_size().height());
  const int top = screen.top() - margin;
  const int bottom = screen.bottom() + margin;
  const auto rect_of = [this](int row) { return list_->visualItemRect(list_->item(row)); };
  // Rows go left to right and down, so their tops never decrease: the first row reaching
  // into the range is found by halving.
  int lo = 0, hi = n;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (rect_of(mid).bottom() < top)
      lo = mid + 1;
    else
      hi = mid;
  }
  QList<int> on_screen, near;
  for (int r = lo; r < n; ++r) {
    const QRect rect = rect_of(r);
    if (rect.top() > bottom)
      break;
    (rect.intersects(screen) ? on_screen : near).append(r);
  }
  // No more than the budget holds (a large screen at a large zoom), or the pictures asked
  // for would push out the ones on screen; those on screen are always asked for.
  const qint64 one = qint64(thumb_width_) * 2 * thumb_h() * 2 * 4;
  const qsizetype fits = std::max<qsizetype>(on_screen.size(), thumbs_.budget() / one);
  *on_screen_count = on_screen.size();
  return (on_screen + near).mid(0, fits);
}

void OrganizerView::request_visible(bool unless_screen_cached) {
  if (!renderer_ || !document_->is_open() || list_->dragging() || refreshing_)
    return;
  // A hidden grid has no screen yet (its size comes with its first showing, which asks
  // again); laying it out now would leave Qt a layout for the wrong size.
  if (!list_->isVisible())
    return;
  qsizetype on_screen = 0;
  const QList<int> rows = wanted_rows(&on_screen);
  if (unless_screen_cached && std::all_of(rows.begin(), rows.begin() + on_screen, [this](int r) {
        return thumbs_.contains(PageList::page_id(list_->item(r)));
      }))
    return;
  QSet<QString> wanted;
  wanted.reserve(rows.size());
  for (int r : rows)
    wanted.insert(PageList::page_id(list_->item(r)));
  // Requests for cards scrolled away would keep the render thread from the ones shown now.
  for (const QString& id : std::as_const(requested_))
    if (!wanted.contains(id)) {
      renderer_->cancel_thumbs();
      requested_.clear();
      break;
    }
  const int generation = document_->generation();
  // Least important first, so that the cards on screen end as the most recently used.
  for (auto r = rows.crbegin(); r != rows.crend(); ++r)
    thumbs_.touch(PageList::page_id(list_->item(*r)));
  for (int r : rows) {
    const QString id = PageList::page_id(list_->item(r));
    if (id.isEmpty() || thumbs_.contains(id) || requested_.contains(id))
      continue;
    // A row is its page's index except while cards are out of the grid.
    const int index =
        r < document_->pages().size() && document_->page(r).id == id ? r : document_->index_of(id);
    if (index < 0)
      continue;
    try {
      renderer_->request_thumb(generation, index, thumb_width_ * 2, document_->page(index).width);
      requested_.insert(id);
    } catch (...) {
      // The model could not be serialized for the renderer: the cards keep their
      // placeholders, the grid is still usable.
      warn(QStringLiteral("richiesta miniature fallita"));
      return;
    }
  }
}

QListWidgetItem* OrganizerView::item_of(const QString& page_id) const {
  const int hint = row_hint_.value(page_id, -1);
  if (hint >= 0 && hint < list_->count() && PageList::page_id(list_->item(hint)) == page_id)
    return list_->item(hint);
  for (int r = 0; r < list_->count(); ++r)
    if (PageList::page_id(list_->item(r)) == page_id)
      return list_->item(r);
  return nullptr;
}

void OrganizerView::forget_thumbs(const QStringList& ids) {
  for (const QString& id : ids) {
    requested_.remove(id);
    if (QListWidgetItem* it = item_of(id))
      it->setIcon(placeholder_);
  }
}

void OrganizerView::set_thumb_budget(qint64 bytes) { forget_thumbs(thumbs_.set_budget(bytes)); }

void OrganizerView::retranslate() {
  for (int i = 0; i < list_->count(); ++i)
    list_->item(i)->setToolTip(card_tip(i, list_->count()));
}

void OrganizerView::mark_stale(const QList<int>& indices) {
  for (int i : indices)
    if (i >= 0 && i < document_->pages().size())
      thumbs_.remove(document_->page(i).id);
}

void OrganizerView::clear_cache() { thumbs_.clear(); }

Thumb OrganizerView::compose_thumb(const PageModel& page, const QPixmap& picture) const {
  Thumb thumb{picture, {}, overlay_fingerprint(page.items)};
  if (page.items.isEmpty())
    return thumb; // the card shows the picture itself, shared
  static const AssetMap no_assets;
  QImage base = picture.toImage();
  base.setDevicePixelRatio(1.0);
  QPixmap drawn = QPixmap::fromImage(paint_overlays(base, QSizeF(page.width, page.height),
                                                    page.items, assets_ ? *assets_ : no_assets));
  drawn.setDevicePixelRatio(2.0);
  thumb.shown = drawn;
  return thumb;
}

void OrganizerView::on_image_ready(const QString& key, int generation, int page_index,
                                   const QImage& image, const QString& purpose) {
  Q_UNUSED(key);
  if (purpose != QLatin1String("thumb") || generation != document_->generation())
    return;
  if (page_index < 0 || page_index >= document_->pages().size() || image.isNull())
    return;
  const PageModel& page = document_->page(page_index);
  const QString id = page.id;
  requested_.remove(id);
  // The one form kept of the picture is the pixmap the card shows; the worker's image and
  // its scaled copy are gone when this returns.
  QPixmap picture = QPixmap::fromImage(
      image.scaled(thumb_width_ * 2, thumb_h() * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  picture.setDevicePixelRatio(2.0);
  const QStringList dropped = thumbs_.insert(id, compose_thumb(page, picture));
  QListWidgetItem* it = list_->item(page_index);
  if (it && PageList::page_id(it) == id)
    it->setIcon(QIcon(thumbs_.peek(id)->card()));
  forget_thumbs(dropped);
  emit thumbnailReady(id);
}

QPixmap OrganizerView::cached_thumbnail(const QString& page_id) const {
  const Thumb* thumb = thumbs_.peek(page_id);
  return thumb ? thumb->card() : QPixmap();
}

void OrganizerView::request_thumbnails(const QList<int>& indices) {
  if (!renderer_ || !document_->is_open())
    return;
  const int generation = document_->generation();
  for (auto i = indices.crbegin(); i != indices.crend(); ++i)
    if (*i >= 0 && *i < document_->pages().size())
      thumbs_.touch(document_->page(*i).id);
  for (int index : indices) {
    if (index < 0 || index >= document_->pages().size())
      continue;
    const PageModel& page = document_->page(index);
    if (thumbs_.contains(page.id) || requested_.contains(page.id))
      continue;
    try {
      renderer_->request_thumb(generation, index, thumb_width_ * 2, page.width);
      requested_.insert(page.id);
    } catch (...) {
      warn(QStringLiteral("richiesta miniature fallita"));
      return;
    }
  }
}

void OrganizerView::reapply_cached_icons() {
  // Thumbnails that arrived while their cards were out of the grid (dragged) were cached
  // but could not be shown; the cards are back now.
  for (int r = 0; r < list_->count(); ++r) {
    QListWidgetItem* it = list_->item(r);
    if (const Thumb* cached = thumbs_.peek(PageList::page_id(it)))
      it->setIcon(QIcon(cached->card()));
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
