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

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>

class PdfDocument;
class RenderService;
class QLabel;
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
};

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

  bool has_cached_thumb(const QString& page_id) const { return thumb_cache_.contains(page_id); }
  bool rerender_pending() const { return rerender_timer_.isActive(); }

signals:
  void pageActivated(const QString& page_id);
  void statusMessage(const QString& text);
  void filesDropped(const QStringList& paths);
  // The user asked for a context menu on the grid; `pos` is in the grid viewport's
  // coordinates (see page_id_at and map_grid_to_global).
  void gridContextMenuRequested(const QPoint& pos);

public slots:
  // The render service's imageReady. Ignores anything but a thumbnail of the current
  // generation for a page that exists.
  void on_image_ready(const QString& key, int generation, int page_index, const QImage& image,
                      const QString& purpose);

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
  // The card icon of `page` from its rendered picture, with the page's overlays drawn over
  // it; remembers which overlays it drew.
  QIcon compose_thumb(const PageModel& page, const QImage& picture);
  void rerender();

  PdfDocument* document_;
  ThumbRenderer* renderer_;                 // where thumbnails are requested; may be null
  RenderService* render_service_ = nullptr; // set by the second constructor
  QUndoStack* undo_stack_;
  int thumb_width_ = BASE_THUMB_W;
  PageList* list_;
  QLabel* hint_; // shown instead of the grid while no document is open
  std::unique_ptr<ThumbRenderer> own_renderer_;
  SharedAssetMap assets_;
  QHash<QString, QIcon> thumb_cache_;         // page id -> the card icon
  QHash<QString, QImage> page_pictures_;      // page id -> the rendered page, without overlays
  QHash<QString, QByteArray> drawn_overlays_; // page id -> fingerprint of the overlays drawn
  bool refreshing_ = false;
  QTimer rerender_timer_;
};
