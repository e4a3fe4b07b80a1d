// ui/organizer/ is the page organizer: the view (this header), the card grid with its drags
// (page_list.h), the card painting and the thumbnail requests.
//
// The page organizer: a grid of page thumbnails on cards, in which the user selects,
// reorders (drag and drop), turns, deletes, moves and inserts pages. The grid is the truth
// for the order: after a drop the document is realigned to it through one undoable reorder.
//
// GUI thread only. Every change of the document goes through a command on the page stack
// (ui/commands/page_commands.h); the commands call back into refresh() and mark_stale().
#pragma once

#include "core/project/asset_map.h"
#include "ui/commands/page_commands.h"
#include "ui/organizer/thumb_cache.h"

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>

class PdfDocument;
class RenderService;
class QLabel;
class QListWidgetItem;
class QUndoStack;
class PageList;

inline constexpr int BASE_THUMB_W = 150;
inline constexpr int MIN_THUMB_W = 90;
inline constexpr int MAX_THUMB_W = 420;
inline constexpr int LABEL_H = 28;
inline constexpr const char* MIME_PAGES = "application/x-morvena-pages";

// Thumbnail height for a width: the integer part of width x 1.3.
inline int thumb_h_for(int thumb_w) { return static_cast<int>(thumb_w * 1.3); }

// What the organizer asks of the render service: a narrow seam so that the grid can be
// driven without the render thread. The images come back through
// OrganizerView::on_image_ready (connected to the service's imageReady).
class ThumbRenderer {
public:
  virtual ~ThumbRenderer() = default;
  // Records which model to render; must be instant (no serialization).
  virtual void sync_document(PdfDocument* doc) = 0;
  // Queues a thumbnail of `page_index` for `generation`, `width_px` pixels wide.
  virtual void request_thumb(int generation, int page_index, int width_px,
                             double page_width_pt) = 0;
  // Drops the requests not yet served: the grid scrolled away from them and asks again for
  // what it shows now.
  virtual void cancel_thumbs() {}
};

// The bytes the organizer's thumbnails may hold together by default (about 280 cards at
// the base width): the cards on screen and a screen above and below fit many times over.
inline constexpr qint64 THUMB_CACHE_BUDGET = 128LL * 1024 * 1024;

class OrganizerView : public QWidget, public PageCmdHost {
  Q_OBJECT
public:
  // None of the pointers is owned; all must outlive the view. `renderer` may be null (no
  // thumbnails are requested then). A literal nullptr needs a cast to pick a constructor.
  OrganizerView(PdfDocument* document, ThumbRenderer* renderer, QUndoStack* undo_stack,
                QWidget* parent = nullptr);
  // The window's form: thumbnails come from the render service, whose imageReady is
  // connected to the thumbnail receiver. `service` is not owned and must outlive the view.
  OrganizerView(PdfDocument* document, RenderService* service, QUndoStack* undo_stack,
                QWidget* parent = nullptr);
  ~OrganizerView() override;

  // The thumbnail size in device-independent pixels; the width is BASE_THUMB_W until
  // set_thumb_width changes it.
  int thumb_width() const { return thumb_width_; }
  int thumb_h() const { return thumb_h_for(thumb_width_); }
  QSize card_size() const;

  // Rebuilds the grid from the model. With indices, those rows are selected (out of range
  // ones skipped); with ids, the pages with those ids; the first becomes current. With
  // neither, nothing is selected. A drag under way is cancelled first.
  void refresh(const QList<int>& select_indices = {});
  void refresh(const QStringList& select_ids);
  void mark_stale(const QList<int>& indices) override;
  // Rewrites the cards' tooltips in the current language (after a language switch).
  void retranslate();
  void clear_cache();
  // Clamps to MIN_THUMB_W..MAX_THUMB_W; the thumbnails are rendered again 350 ms after the
  // last change.
  void set_thumb_width(int width);
  void zoom_thumbs(int step);
  void reset_zoom();
  QList<int> selected_indices() const;
  QStringList selected_ids() const;
  // Selects the card in grid row `row` alone and makes it current. A row outside the grid
  // is ignored.
  void select_only(int row);
  // Page id of the card at `pos` in the grid viewport's coordinates; empty where there is
  // no card (or on the placeholder slot).
  QString page_id_at(const QPoint& pos) const;
  // A point of the grid viewport in global coordinates (where a menu for it pops up).
  QPoint map_grid_to_global(const QPoint& pos) const;
  // The page operations below answer an empty selection with a status message; otherwise
  // each pushes one command on the undo stack given at construction. A failure of the
  // document model propagates (the user action catches it) and leaves the stack as it was.
  void move_selected(int delta);
  void move_selected_edge(bool to_start);
  // Moves the pages with these ids (in document order) to the start or the end, whatever
  // the grid shows or selects; they are selected afterwards. Ids not in the document are
  // skipped; none left does nothing.
  void move_pages_to_edge(const QStringList& ids, bool to_start);
  void rotate_selected(int degrees);
  void delete_selected();
  // Inserts a PDF's pages (or an image as one page) at `position`, by default after the
  // last selected page or at the end. Errors of a first read propagate.
  void insert_file(const QString& path, std::optional<int> position = {},
                   const QString& password = {});

  // PageCmdHost
  PdfDocument* page_docmodel() const override { return document_; }
  void refresh_selecting(const QList<int>& indices) override { refresh(indices); }
  void refresh_selecting_ids(const QStringList& ids) override { refresh(ids); }

  // The images that image overlays (signatures) name; without them image overlays are left
  // off the thumbnails. Not owned alone: the window shares its map.
  void set_assets(SharedAssetMap assets) { assets_ = std::move(assets); }

  bool has_cached_thumb(const QString& page_id) const { return thumbs_.contains(page_id); }
  bool rerender_pending() const { return rerender_timer_.isActive(); }
  // The byte budget of the thumbnails (THUMB_CACHE_BUDGET until changed); the least recently
  // shown go first when it is passed, and their cards show the placeholder again until
  // they come back into view and are drawn anew.
  void set_thumb_budget(qint64 bytes);
  qint64 thumb_budget() const { return thumbs_.budget(); }
  qint64 thumb_cache_bytes() const { return thumbs_.bytes(); }
  int cached_thumb_count() const { return thumbs_.size(); }
  // The page's thumbnail as its card shows it (overlays painted in), null when it is not
  // cached; the order of use is left alone. For other views of the pages (the side panel).
  QPixmap cached_thumbnail(const QString& page_id) const;
  // Asks for the thumbnails of these pages (indices) that are neither cached nor asked for
  // already, whether the grid is shown or not, and marks the cached ones as just used; each
  // one that arrives is announced by thumbnailReady. Indices out of range are skipped.
  void request_thumbnails(const QList<int>& indices);

signals:
  void pageActivated(const QString& page_id);
  void statusMessage(const QString& text);
  void filesDropped(const QStringList& paths);
  // The user asked for a context menu on the grid; `pos` is in the grid viewport's
  // coordinates (see page_id_at and map_grid_to_global).
  void gridContextMenuRequested(const QPoint& pos);
  // A thumbnail arrived and is in the cache (cached_thumbnail).
  void thumbnailReady(const QString& page_id);

public slots:
  // The render service's imageReady. Ignores anything but a thumbnail of the current
  // generation for a page that exists.
  void on_image_ready(const QString& key, int generation, int page_index, const QImage& image,
                      const QString& purpose);

protected:
  // The grid's viewport: shown or resized, other cards come into view.
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  friend struct OrganizerViewTestAccess;

  void rebuild(const QList<int>& indices, const QStringList& ids, bool by_ids);
  void on_order_dropped();
  void reapply_cached_icons();
  // Pushes the reorder; the grid selects `keep_selected` afterwards (by default the current
  // selection).
  void apply_order(const QStringList& new_ids, std::optional<QStringList> keep_selected = {});
  QStringList doc_ids() const;
  QIcon placeholder_icon() const;
  // The thumbnail of `page` from its rendered picture, with the page's overlays drawn over
  // it when it has any, and the overlays it drew.
  Thumb compose_thumb(const PageModel& page, const QPixmap& picture) const;
  void rerender();
  // Rows of the grid on screen and within one screen above and below, those on screen
  // first, as many as the cache's budget holds (at least those on screen).
  // `on_screen` receives how many of them are on screen.
  QList<int> wanted_rows(qsizetype* on_screen) const;
  // Requests the thumbnails of wanted_rows() that are neither cached nor asked for; when
  // requests for pages out of that range are still pending, they are dropped first. With
  // `unless_screen_cached`, nothing is asked while every card on screen has its picture
  // (a rebuild after a reorder: asking would serialize the changed document for pages
  // nobody sees yet; scrolling asks for them).
  void request_visible(bool unless_screen_cached = false);
  // The cards of thumbnails dropped from the cache show the placeholder again (so that
  // their pictures are freed) and may be asked for again.
  void forget_thumbs(const QStringList& ids);
  QListWidgetItem* item_of(const QString& page_id) const;

  PdfDocument* document_;
  ThumbRenderer* renderer_;                 // where thumbnails are requested; may be null
  RenderService* render_service_ = nullptr; // set by the second constructor
  QUndoStack* undo_stack_;
  int thumb_width_ = BASE_THUMB_W;
  PageList* list_;
  QLabel* hint_; // shown instead of the grid while no document is open
  std::unique_ptr<ThumbRenderer> own_renderer_;
  SharedAssetMap assets_;
  ThumbCache thumbs_{THUMB_CACHE_BUDGET};
  QSet<QString> requested_;      // page ids asked for and not arrived (this grid build)
  QHash<QString, int> row_hint_; // page id -> its row when the grid was built
  QIcon placeholder_;            // shared by every card without a thumbnail
  bool refreshing_ = false;
  QTimer rerender_timer_;
  QTimer visible_timer_; // coalesces scrolls and resizes into one request_visible
};
