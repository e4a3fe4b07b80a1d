// Files dropped on the window, the organizer grid's context menu and the find command.
#include "app/main_window.h"
#include "app/user_message.h"

#include "core/i18n/i18n.h"
#include "ui/theme/theme.h"

#include "ui/organizer/organizer.h"
#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>

#include <QListWidgetItem>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QStatusBar>
#include <QUrl>

namespace {
const QStringList IMG_EXT = {".png", ".jpg", ".jpeg", ".bmp", ".gif", ".webp"};

QString lower_suffix(const QString& path) {
  const QString name = QFileInfo(path).fileName().toLower();
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : name.mid(dot);
}
} // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls())
    e->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* e) {
  if (e->mimeData()->hasUrls())
    e->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* e) {
  if (!e->mimeData()->hasUrls())
    return;
  QStringList paths;
  for (const QUrl& url : e->mimeData()->urls())
    if (url.isLocalFile())
      paths << url.toLocalFile();
  e->acceptProposedAction();
  handle_dropped(paths);
}

void MainWindow::handle_dropped(const QStringList& paths) {
  // Files to insert are gathered in drop order and go in as one run, so that each follows
  // the one before it; a project or the first PDF without a document is opened on the way.
  QStringList to_insert;
  const auto flush = [this, &to_insert] {
    insert_files_in_order(to_insert);
    to_insert.clear();
  };
  for (const QString& path : paths) {
    const QString ext = lower_suffix(path);
    if (ext == QLatin1String(".morvena")) {
      flush();
      open_path(path);
    } else if (ext == QLatin1String(".pdf")) {
      if (document_.is_open()) {
        to_insert << path;
      } else {
        open_path(path);
      }
    } else if (IMG_EXT.contains(ext)) {
      if (document_.is_open())
        to_insert << path;
      else
        statusBar()->showMessage(::tr("Apri prima un PDF, poi trascina le immagini da inserire"));
    }
  }
  flush();
}

void MainWindow::insert_files_in_order(const QStringList& paths) {
  if (paths.isEmpty())
    return;
  QStringList inserted; // ids of every page inserted by this run, in order
  QStringList failures;
  for (const QString& path : paths) {
    bool ran = false;
    try {
      // Each insertion goes after the last selected page and selects what it inserted.
      ran = run_page_op([this, path] { organizer_insert_file(path); });
      if (ran)
        inserted << organizer_selected_ids();
    } catch (...) {
      // One unreadable file does not stop the others.
      failures << fill(::tr("Impossibile inserire «{}»:\n{}"),
                       {QFileInfo(path).fileName(), user_message(std::current_exception())});
      continue;
    }
    if (!ran)
      break; // the user declined to change a signed document
  }
  show_view(0);
  if (!inserted.isEmpty())
    organizer_select_ids(inserted);
  if (!failures.isEmpty())
    QMessageBox::warning(this, ::tr("Inserimento non riuscito"),
                         failures.join(QStringLiteral("\n\n")));
}

QMenu* MainWindow::build_grid_menu(const QString& page_id) {
  if (!document_.is_open())
    return nullptr;
  auto* menu = new QMenu(this);
  if (!page_id.isEmpty()) {
    // A right click on a card already selected keeps a multiple selection: the menu's
    // commands act on all of it.
    if (!organizer_->selected_ids().contains(page_id))
      organizer_select_only(page_id);
    QAction* open = menu->addAction(::tr("Apri nell'editor"));
    theme::mark_icon(open, QStringLiteral("edit"));
    connect(open, &QAction::triggered, this, [this, page_id] { open_in_editor(page_id); });
    menu->addSeparator();
  }
  menu->addActions({actions_.rotate_left, actions_.rotate_right});
  menu->addSeparator();
  menu->addActions(
      {actions_.move_up, actions_.move_down, actions_.move_to_start, actions_.move_to_end});
  menu->addSeparator();
  menu->addActions({actions_.extract, actions_.delete_pages});
  return menu;
}

void MainWindow::grid_context_menu(const QPoint& pos) {
  // `pos` is in the grid viewport's coordinates.
  const QString page_id = organizer_->page_id_at(pos);
  QMenu* menu = build_grid_menu(page_id);
  if (!menu)
    return;
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(organizer_->map_grid_to_global(pos));
}

void MainWindow::action_find() {
  if (!document_.is_open())
    return;
  if (current_view() != 1)
    show_view(1);
  editor_open_search();
}
