/*
 * Keeps a dock beside the editor in step with the open document: page thumbnails in one tab, the
 * bookmark tree in the other. Visibility is worked out from two things, the stored setting and the
 * current view. While the dock is hidden, document changes do not refresh it; showing it runs a
 * full reload. Bookmark edits pass through write_outline, which applies them to the document as
 * one operation and then reads the tree back from it. A generation number records which state of
 * the document the tree was read from, and -1 forces a new reading.
 */
#include "app/features/sidebar/sidebar_controller.h"

#include "app/features/pages/pages_controller.h"
#include "core/document/document.h"
#include "core/i18n/i18n.h"
#include "core/outline/outline.h"
#include "ui/editor/editor.h"
#include "ui/organizer/organizer.h"
#include "ui/sidebar/outline_tree.h"
#include "ui/sidebar/page_thumb_list.h"

#include <QAction>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMenu>
#include <QScrollBar>
#include <QSettings>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

// The commands are created before build_panel runs, because the panel's buttons take the bookmark
// actions as their default actions.
SidebarController::SidebarController(DocumentHost& host, PagesController& pages, QObject* parent)
    : Controller(host, parent), pages_(pages) {
  using K = QKeySequence;
  // Qt flips a checkable action before reporting the trigger, so isChecked already gives the new
  // choice here.
  actions_.toggle_panel = command(
      "Pannello laterale (pagine e segnalibri)", {}, K(Qt::Key_F4), {},
      [this] { set_panel_wanted(actions_.toggle_panel->isChecked()); }, false, true);
  // The short labels go on the panel's buttons, which must fit beside a column of thumbnails.
  actions_.add_bookmark = command(
      "Aggiungi segnalibro", {}, K("Ctrl+D"), "Aggiungi", [this] { action_add_bookmark(); }, true);
  actions_.rename_bookmark = command(
      "Rinomina segnalibro", {}, {}, "Rinomina", [this] { action_rename_bookmark(); }, true);
  actions_.delete_bookmark = command(
      "Elimina segnalibro", {}, {}, "Elimina", [this] { action_delete_bookmark(); }, true);
  build_panel();
  actions_.toggle_panel->setChecked(panel_wanted());
  EditorWidget& editor = host.editor();
  // The signal counts pages from 1 and the list's rows from 0, so page 1 marks row 0.
  connect(&editor, &EditorWidget::pageChanged, this,
          [this](int current, int) { thumbs_->set_current_page(current - 1); });
  connect(&host.organizer(), &OrganizerView::thumbnailReady, this,
          [this, &host](const QString& id) {
            // A picture that arrives while the dock is hidden is not set; reload takes it from the
            // organizer's cache when the panel is shown again.
            if (dock_->isVisible())
              thumbs_->set_thumbnail(id, host.organizer().cached_thumbnail(id));
          });
}

void SidebarController::build_panel() {
  QWidget* window = host().window_widget();
  dock_ = new QDockWidget("Pannello laterale", window);
  // QMainWindow identifies docks by object name when it saves and restores its layout, so this
  // name should stay stable.
  dock_->setObjectName(QStringLiteral("sidebar_panel"));
  dock_->setAccessibleName("Pannello laterale");
  // Shown and hidden by its command alone (which remembers the choice), never closed apart.
  dock_->setFeatures(QDockWidget::DockWidgetMovable);
  dock_->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
  tabs_ = new QTabWidget(dock_);
  tabs_->setAccessibleName("Pannello laterale");

  thumbs_ = new PageThumbList(tabs_);
  tabs_->addTab(thumbs_, "Pagine");
  connect(thumbs_, &PageThumbList::pageChosen, this, &SidebarController::go_to_page);
  connect(thumbs_, &PageThumbList::wantedRowsChanged, this, &SidebarController::request_thumbnails);
  connect(thumbs_, &PageThumbList::pageMenuRequested, this, [this](int row, const QPoint& at) {
    if (row < 0 || row >= host().document().page_count())
      return;
    QMenu* menu = pages_.build_grid_menu(host().document().page(row).id);
    if (!menu)
      return;
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(at);
  });

  auto* outline_page = new QWidget(tabs_);
  auto* column = new QVBoxLayout(outline_page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  auto* buttons = new QHBoxLayout();
  buttons->setContentsMargins(4, 4, 4, 0);
  for (QAction* a : {actions_.add_bookmark, actions_.rename_bookmark, actions_.delete_bookmark}) {
    auto* b = new QToolButton(outline_page);
    b->setDefaultAction(a);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    buttons->addWidget(b);
  }
  buttons->addStretch(1);
  column->addLayout(buttons);
  tree_ = new OutlineTree(outline_page);
  column->addWidget(tree_, 1);
  tabs_->addTab(outline_page, "Segnalibri");
  connect(tree_, &OutlineTree::bookmarkChosen, this, &SidebarController::go_to_bookmark);
  connect(tree_, &OutlineTree::outlineEdited, this, [this] {
    // Queued: a drop is still being finished by the tree when it reports the edit, and the
    // write reads the tree anew.
    QMetaObject::invokeMethod(
        this, [this] { write_outline(tree_->outline()); }, Qt::QueuedConnection);
  });

  dock_->setWidget(tabs_);
  if (auto* main = qobject_cast<QMainWindow*>(window)) {
    main->addDockWidget(Qt::LeftDockWidgetArea, dock_);
  }
  // Starts hidden; place_panel decides when it appears.
  dock_->hide();
}

bool SidebarController::panel_wanted() const {
  return host().settings().value(QLatin1String(kVisibleSetting), false).toBool();
}

// The setting is stored before place_panel is called, because place_panel reads the choice back
// from the settings.
void SidebarController::set_panel_wanted(bool wanted) {
  host().settings().setValue(QLatin1String(kVisibleSetting), wanted);
  if (actions_.toggle_panel->isChecked() != wanted)
    actions_.toggle_panel->setChecked(wanted);
  place_panel();
  // Outside the editor view the choice is only remembered, so there is no visible list to take the
  // focus.
  if (wanted && dock_->isVisible())
    thumbs_->setFocus();
}

void SidebarController::place_panel() {
  const bool show = panel_wanted() && host().current_view() == DocumentHost::kEditor;
  dock_->setVisible(show);
  if (show && !sized_) {
    // A column of thumbnails wide at first, not half the window (the user may drag it wider).
    sized_ = true;
    if (auto* main = qobject_cast<QMainWindow*>(host().window_widget()))
      main->resizeDocks({dock_}, {PageThumbList::kThumbWidth + 110}, Qt::Horizontal);
  }
  // Changes made while the panel was hidden were skipped, so it catches up here.
  if (show)
    reload();
}

void SidebarController::view_shown(int index) { place_panel(); }

// Clears both tabs even when hidden, so no entry of the previous document remains. The reset to -1
// matters because the new document's generation could equal the old one, and reload would then
// keep the emptied tree.
void SidebarController::document_replaced() {
  outline_generation_ = -1;
  thumbs_->set_pages({});
  tree_->set_outline({});
  if (dock_->isVisible())
    reload();
}

void SidebarController::work_changed() {
  if (dock_->isVisible())
    reload();
}

void SidebarController::retranslated() {
  // The entries' spoken names are texts of their own.
  thumbs_->set_pages(thumbs_->page_ids());
  // The page ids and the generation have not changed, so without this reset reload would leave the
  // tree's texts as they were.
  outline_generation_ = -1;
  if (dock_->isVisible())
    reload();
}

void SidebarController::reload() {
  const PdfDocument& doc = host().document();
  QStringList ids;
  ids.reserve(doc.pages().size());
  for (const PageModel& page : doc.pages())
    ids.append(page.id);
  // The list is filled again only when pages were added, removed or reordered: a, b, c becoming a,
  // c, b counts, a change within a page does not.
  if (ids != thumbs_->page_ids())
    thumbs_->set_pages(ids);
  // The pictures of the entries in view (the others are set as they come into view).
  for (int row : thumbs_->wanted_rows()) {
    const QPixmap picture = host().organizer().cached_thumbnail(ids.at(row));
    if (!picture.isNull())
      thumbs_->set_thumbnail(ids.at(row), picture);
  }
  thumbs_->set_current_page(host().editor().current_index());
  if (outline_generation_ != doc.generation()) {
    try {
      tree_->set_outline(doc.outline());
    } catch (const std::exception&) {
      tree_->set_outline({}); // a damaged outline reads as none; the document is still usable
    }
    // Recorded after a failed reading too, so a damaged outline is not parsed again on each
    // reload, only once the generation changes.
    outline_generation_ = doc.generation();
  }
  request_thumbnails();
}

// Also runs whenever the list reports other wanted rows, so scrolling brings in the pictures for
// the entries that come into view.
void SidebarController::request_thumbnails() {
  if (!dock_->isVisible() || !host().document().is_open())
    return;
  const QList<int> rows = thumbs_->wanted_rows();
  // Those cached already show at once; the others are asked for.
  for (int row : rows)
    if (row < thumbs_->page_ids().size()) {
      const QString& id = thumbs_->page_ids().at(row);
      const QPixmap picture = host().organizer().cached_thumbnail(id);
      if (!picture.isNull())
        thumbs_->set_thumbnail(id, picture);
    }
  host().organizer().request_thumbnails(rows);
}

void SidebarController::go_to_page(int row) {
  if (!host().document().is_open())
    return;
  host().editor().goto_page(row);
}

void SidebarController::go_to_bookmark(const QVariantMap& record) {
  const QVariantMap dest = record.value(QStringLiteral("dest")).toMap();
  // A bookmark without a destination is left alone. Below, a destination lacking a page number
  // reads as page 0, the first.
  if (dest.isEmpty() || !host().document().is_open())
    return;
  EditorWidget& editor = host().editor();
  const int page = dest.value(QStringLiteral("page")).toInt();
  if (page < 0 || page >= host().document().page_count())
    return;
  // The page is changed before the view is measured, so the visible rectangle belongs to the
  // target page.
  editor.goto_page(page);
  const PageModel& model = host().document().page(page);
  // The view's top-left corner goes to the destination's (PDF y counts from the bottom).
  const QRectF shown = editor.mapToScene(editor.viewport()->rect()).boundingRect();
  // A coordinate missing from the destination keeps the view's present centre on that axis.
  double x = shown.center().x(), y = shown.center().y();
  if (dest.contains(QStringLiteral("left")))
    x = dest.value(QStringLiteral("left")).toDouble() + shown.width() / 2;
  // centerOn wants the middle of the view, hence half the visible height. On a page 842 high, a
  // top of 742 with 400 visible gives 842 - 742 + 200 = 300, so the view runs from 100 to 500.
  if (dest.contains(QStringLiteral("top")))
    y = model.height - dest.value(QStringLiteral("top")).toDouble() + shown.height() / 2;
  else if (dest.value(QStringLiteral("kind")).toString().startsWith(QLatin1String("Fit")))
    y = shown.height() / 2; // the page from its top
  editor.centerOn(x, y);
}

bool SidebarController::write_outline(const QVariantList& items) {
  if (!host().require_doc())
    return false;
  // The records name the working copy's items, whose numbers its serialization may change.
  const QVariantList as_read = host().document().outline();
  // Both lists are captured by value, so the operation does not depend on the tree while it runs.
  const bool done = host().apply_doc_op(
      [items, as_read](const QByteArray& pdf) {
        return outline::with_outline(pdf, items, as_read);
      },
      ::tr("Segnalibri"));
  // A refused write leaves the tree as the user left it: it is read again from the document.
  outline_generation_ = -1;
  // Runs even with the panel hidden: action_add_bookmark looks up its new item in the tree right
  // after this returns.
  reload();
  return done;
}

void SidebarController::action_add_bookmark() {
  if (!host().require_doc())
    return;
  EditorWidget& editor = host().editor();
  const int page = editor.current_index();
  if (page < 0)
    return;
  const PageModel& model = host().document().page(page);
  const QRectF shown = editor.mapToScene(editor.viewport()->rect()).boundingRect();
  // The view may show space around the page, so its corner is held within the page: a top edge at
  // -20 counts as 0 and is stored as the full page height.
  const double left = std::clamp(shown.left(), 0.0, model.width);
  const double top = model.height - std::clamp(shown.top(), 0.0, model.height);
  QVariantMap record{
      {QStringLiteral("title"), ::tr("Nuovo segnalibro")},
      {QStringLiteral("dest"), QVariantMap{{QStringLiteral("page"), page},
                                           {QStringLiteral("kind"), QStringLiteral("XYZ")},
                                           {QStringLiteral("left"), left},
                                           {QStringLiteral("top"), top}}},
      {QStringLiteral("children"), QVariantList()}};
  QVariantList items = tree_->outline();
  // A path holds one index per level, starting at the root. With nothing selected it names the
  // last root item: of three items, {2}, so the new one goes to index 3. An empty outline gives
  // {-1}, which inserts at 0.
  QList<int> path = tree_->currentItem() ? OutlineTree::path_of(tree_->currentItem())
                                         : QList<int>{static_cast<int>(items.size()) - 1};
  // Inserted after the selected bookmark, among its siblings.
  std::function<void(QVariantList&, int)> insert = [&](QVariantList& level, int depth) {
    const int at = path.value(depth, -1);
    // Descends until the last index of the path. For {1, 0} it enters the children of root item 1
    // and inserts at index 1 there, leaving the path as {1, 1}.
    if (depth + 1 < path.size() && at >= 0 && at < level.size()) {
      QVariantMap parent = level[at].toMap();
      QVariantList kids = parent.value(QStringLiteral("children")).toList();
      insert(kids, depth + 1);
      parent.insert(QStringLiteral("children"), kids);
      // The maps and lists are copies, so each level must be stored back into its parent or the
      // insertion is lost.
      level[at] = parent;
      return;
    }
    level.insert(std::clamp(at + 1, 0, static_cast<int>(level.size())), record);
    // The path now names the new item, so it can be found in the tree after the write.
    path[depth] = std::clamp(at + 1, 0, static_cast<int>(level.size()) - 1);
  };
  if (path.isEmpty())
    path = {-1};
  insert(items, 0);
  if (!write_outline(items))
    return;
  host().show_view(DocumentHost::kEditor);
  tabs_->setCurrentIndex(1);
  // Looked up by path because the write has set the tree's outline anew, and earlier item pointers
  // may no longer hold.
  if (QTreeWidgetItem* it = tree_->item_at_path(path)) {
    tree_->setCurrentItem(it);
    if (dock_->isVisible())
      tree_->editItem(it);
  }
}

// Only opens the entry for editing and writes nothing itself; an edit the tree reports through
// outlineEdited reaches write_outline.
void SidebarController::action_rename_bookmark() {
  QTreeWidgetItem* it = tree_->currentItem();
  if (!it || !dock_->isVisible())
    return;
  tabs_->setCurrentIndex(1);
  tree_->setFocus();
  tree_->editItem(it);
}

void SidebarController::action_delete_bookmark() {
  QTreeWidgetItem* it = tree_->currentItem();
  if (!it)
    return;
  const QList<int> path = OutlineTree::path_of(it);
  QVariantList items = tree_->outline();
  // Follows the path like the insertion does: {2, 0} removes the first child of root item 2, and
  // its own children go with it. An index outside its level removes nothing.
  std::function<void(QVariantList&, int)> remove = [&](QVariantList& level, int depth) {
    const int at = path.at(depth);
    if (at < 0 || at >= level.size())
      return;
    if (depth + 1 == path.size()) {
      level.removeAt(at);
      return;
    }
    QVariantMap parent = level[at].toMap();
    QVariantList kids = parent.value(QStringLiteral("children")).toList();
    remove(kids, depth + 1);
    parent.insert(QStringLiteral("children"), kids);
    level[at] = parent;
  };
  remove(items, 0);
  write_outline(items);
}

// Renaming and deleting act on the tree's selected item and are left to the panel's buttons.
QList<MenuEntry> SidebarController::menu_entries() const {
  return {{MenuId::View, 30, 0, actions_.toggle_panel},
          {MenuId::View, 30, 1, actions_.add_bookmark}};
}
