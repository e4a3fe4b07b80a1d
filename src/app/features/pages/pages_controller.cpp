/*
 * Carries out the page commands on the organizer's selection and writes parts of the document to
 * new PDFs. Rotation, deletion and insertion run through the host's run_page_op, while moves call
 * the grid directly. Merging and inserting images share one routine that adds the chosen files one
 * after another. Splitting and extracting ask their questions first, then sync the editor and
 * write, so giving up at a question leaves no file behind. The menus, the toolbar and the grid's
 * context menu share the same actions.
 */
#include "app/features/pages/pages_controller.h"

#include "app/user_message.h"
#include "core/document/document.h"
#include "core/document/lifecycle_names.h"
#include "core/i18n/i18n.h"
#include "ui/editor/editor.h"
#include "ui/organizer/organizer.h"
#include "ui/theme/theme.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <algorithm>

PagesController::PagesController(DocumentHost& host, QObject* parent) : Controller(host, parent) {
  using K = QKeySequence;
  // Wraps an operation so that it runs through run_page_op. `f` is copied into the inner lambda
  // because the command outlives this constructor.
  auto op = [this](std::function<void()> f) { return [this, f] { this->host().run_page_op(f); }; };
  OrganizerView& grid = host.organizer();
  // A left turn is given as 270 degrees clockwise, the counterpart of the 90 of a right turn.
  actions_.rotate_left = command("Ruota a sinistra", "rotate_l", K("Ctrl+L"), "Ruota sx",
                                 op([&grid] { grid.rotate_selected(270); }), true);
  actions_.rotate_right = command("Ruota a destra", "rotate_r", K("Ctrl+R"), "Ruota dx",
                                  op([&grid] { grid.rotate_selected(90); }), true);
  // Delete reaches the grid only: in the editor the action is hidden (and so inactive) and the
  // key deletes the selected overlays.
  actions_.delete_pages = command("Elimina pagine", "trash", K(K::Delete), "Elimina",
                                  op([&grid] { grid.delete_selected(); }), true);
  actions_.move_up = command(
      "Sposta pagine su", "up", K("Ctrl+Up"), "Su", [&grid] { grid.move_selected(-1); }, true);
  actions_.move_down = command(
      "Sposta pagine giù", "down", K("Ctrl+Down"), "Giù", [&grid] { grid.move_selected(+1); },
      true);
  actions_.move_to_start = command(
      "Sposta pagine all'inizio", "top", K("Ctrl+Shift+Up"), {},
      [this] { move_pages_to_edge(true); }, true);
  actions_.move_to_end = command(
      "Sposta pagine alla fine", "bottom", K("Ctrl+Shift+Down"), {},
      [this] { move_pages_to_edge(false); }, true);
  actions_.extract = command(
      "Estrai pagine…", "extract", {}, "Estrai", [this] { action_extract(); }, true);
  actions_.split = command(
      "Dividi documento…", "split", {}, "Dividi", [this] { action_split(); }, true);
  actions_.merge = command(
      "Unisci PDF…", "merge", {}, "Unisci", [this] { action_merge(); }, true);
  actions_.insert_image = command(
      "Inserisci immagine…", "image", {}, "Immagine", [this] { action_insert_image(); }, true);
  // Both the toolbar's order and the set hidden in the editor. The moves to start and end are left
  // out on purpose of that set: they also work in the editor, on the page shown.
  actions_.organizer = {actions_.rotate_left, actions_.rotate_right, actions_.move_up,
                        actions_.move_down,   actions_.delete_pages, actions_.extract,
                        actions_.split,       actions_.merge,        actions_.insert_image};

  connect(&grid, &OrganizerView::pageActivated, this, &PagesController::open_in_editor);
  connect(&grid, &OrganizerView::gridContextMenuRequested, this,
          &PagesController::grid_context_menu);
}

// The position in `sections` gives the numbers of the entry: extract is the third action of the
// third section, so it gets group 2, position 2.
QList<MenuEntry> PagesController::menu_entries() const {
  const auto& a = actions_;
  QList<MenuEntry> out;
  const QList<QList<QAction*>> sections = {{a.rotate_left, a.rotate_right, a.delete_pages},
                                           {a.move_up, a.move_down, a.move_to_start, a.move_to_end},
                                           {a.merge, a.insert_image, a.extract, a.split}};
  for (int s = 0; s < sections.size(); ++s)
    for (int i = 0; i < sections[s].size(); ++i)
      out << MenuEntry{MenuId::Pages, s, i, sections[s][i]};
  return out;
}

// Follows the order of actions_.organizer within group 40, so delete_pages, fifth in the list,
// gets position 4.
QList<ToolbarEntry> PagesController::toolbar_entries() const {
  QList<ToolbarEntry> out;
  for (int i = 0; i < actions_.organizer.size(); ++i)
    out << ToolbarEntry{40, i, actions_.organizer[i], true};
  return out;
}

void PagesController::view_shown(int index) {
  for (QAction* a : actions_.organizer)
    a->setVisible(index != DocumentHost::kEditor);
}

// The fit comes last so that it applies to the page just opened, in the view already showing.
void PagesController::open_in_editor(const QString& page_id) {
  host().show_view(DocumentHost::kEditor);
  host().editor().open_page(page_id);
  host().editor().fit_page();
}

void PagesController::move_pages_to_edge(bool to_start) {
  if (host().current_view() != DocumentHost::kEditor) {
    host().organizer().move_selected_edge(to_start);
    return;
  }
  // In the editor the organizer's selection is out of sight (and its grid may not even show
  // the document's pages yet): the command moves the page shown, by its id, which stays shown
  // (with its live items and their undo history) at its new place.
  const QString shown = host().editor().current_page_id();
  // Without a page shown there is nothing to move.
  if (shown.isEmpty())
    return;
  host().organizer().move_pages_to_edge({shown}, to_start);
  host().editor().refresh_current_page();
}

void PagesController::action_split() {
  if (!host().require_doc())
    return;
  PdfDocument& doc = host().document();
  QWidget* parent = host().window_widget();
  const int n = doc.page_count();
  // The first part needs at least one page, so the lowest split point is page 2 and a single page
  // can't be divided.
  if (n < 2)
    return;
  const std::optional<int> k = dialogs_.integer(
      parent, ::tr("Dividi documento"),
      fill(::tr("Dividi prima della pagina (2–{}):"), {QString::number(n)}), 2, 2, n);
  if (!k)
    return;
  // Only the first name is asked for; the second is derived from it.
  const QString first =
      dialogs_.save_file(parent, ::tr("Salva prima parte"),
                         beside(host().work_file(), ::tr("parte1.pdf")), ::tr(PDF_FILTER));
  if (first.isEmpty())
    return;
  // The default name's base goes along in the interface language, the same text the dialog
  // proposed, so that a name left unchanged can be recognised under a translation too.
  const QString second = split_second_path(first, QFileInfo(::tr("parte1.pdf")).completeBaseName());
  // The save dialog confirmed only the first name: ask before replacing the second.
  if (QFileInfo::exists(second) &&
      QMessageBox::question(
          parent, ::tr("Dividi documento"),
          fill(::tr("Il file «{}» esiste già. Vuoi sostituirlo?"), {QFileInfo(second).fileName()}),
          QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
    return;
  // Asked last, when both names are settled, and still before anything is written.
  if (!host().accept_broken_signatures())
    return;
  try {
    // The editor is synced before the document is read, so the order of these two calls matters.
    host().sync_editor();
    // The answer counts pages from 1, split_at from 0. With 5 pages and the answer 3 this passes
    // 2: pages 1–2 go to the first file and 3–5 to the second.
    doc.split_at(*k - 1, first, second);
  } catch (...) {
    QMessageBox::critical(
        parent, ::tr("Errore"),
        fill(::tr("Divisione non riuscita:\n{}"), {user_message(std::current_exception())}));
    return;
  }
  host().show_status(
      host().written_note(fill(::tr("Documento diviso: {} + {}"),
                               {QFileInfo(first).fileName(), QFileInfo(second).fileName()})));
}

// Cancelling the dialog gives an empty list, which insert_files_in_order ignores.
void PagesController::action_merge() {
  if (!host().require_doc())
    return;
  insert_files_in_order(
      dialogs_.open_files(host().window_widget(), ::tr("Unisci PDF"), ::tr(PDF_FILTER)));
}

// Differs from merging only in the title and the file filter; the insertion is the same.
void PagesController::action_insert_image() {
  if (!host().require_doc())
    return;
  insert_files_in_order(
      dialogs_.open_files(host().window_widget(), ::tr("Inserisci immagini"), ::tr(IMAGE_FILTER)));
}

void PagesController::action_extract() {
  if (!host().require_doc())
    return;
  QWidget* parent = host().window_widget();
  QList<int> indices = host().organizer().selected_indices();
  // Puts the pages in document order, whatever order the selection is reported in: 4, 0, 2 becomes
  // 0, 2, 4.
  std::sort(indices.begin(), indices.end());
  // Checked before the save dialog, so that no file name is asked for an empty extraction.
  if (indices.isEmpty()) {
    QMessageBox::information(parent, ::tr("Estrai pagine"),
                             ::tr("Seleziona prima le pagine da estrarre."));
    return;
  }
  const QString path =
      dialogs_.save_file(parent, ::tr("Estrai pagine in"),
                         beside(host().work_file(), ::tr("estratto.pdf")), ::tr(PDF_FILTER));
  if (path.isEmpty())
    return;
  if (!host().accept_broken_signatures())
    return;
  // The pages are written to `path` only; the open document keeps them. A failure is shown and
  // ends here, without the closing status message.
  try {
    host().sync_editor();
    host().document().extract_pages(indices, path);
  } catch (...) {
    QMessageBox::critical(
        parent, ::tr("Errore"),
        fill(::tr("Estrazione non riuscita:\n{}"), {user_message(std::current_exception())}));
    return;
  }
  host().show_status(host().written_note(
      fill(::tr_n("{} pagina estratta in {}|{} pagine estratte in {}", indices.size()),
           {QString::number(indices.size()), QFileInfo(path).fileName()})));
}

// Inserts the files one by one, each behind the one before, and reports the failures together at
// the end. Files already inserted stay in when a later one fails or the user declines.
void PagesController::insert_files_in_order(const QStringList& paths) {
  if (paths.isEmpty())
    return;
  OrganizerView& grid = host().organizer();
  QStringList inserted; // ids of every page inserted by this run, in order
  QStringList failures;
  for (const QString& path : paths) {
    bool ran = false;
    try {
      // Each insertion goes after the last selected page and selects what it inserted.
      ran = host().run_page_op([&grid, path] { grid.insert_file(path); });
      // Read at once, because the next insertion replaces the selection. Two files of 2 and 3
      // pages leave 5 ids here, in the order inserted.
      if (ran)
        inserted << grid.selected_ids();
    } catch (...) {
      // One unreadable file does not stop the others.
      failures << fill(::tr("Impossibile inserire «{}»:\n{}"),
                       {QFileInfo(path).fileName(), user_message(std::current_exception())});
      // Skips the test below: `ran` is still false after an exception and would end the loop as if
      // the user had declined.
      continue;
    }
    if (!ran)
      break; // the user declined to change a signed document
  }
  host().show_view(DocumentHost::kOrganizer);
  // The selection holds only the last file's pages by now, so the grid gets the ids of the whole
  // run.
  if (!inserted.isEmpty())
    grid.refresh(inserted);
  // One box for all failures, shown after the grid so that the pages that did get in are already
  // visible behind it.
  if (!failures.isEmpty())
    QMessageBox::warning(host().window_widget(), ::tr("Inserimento non riuscito"),
                         failures.join(QStringLiteral("\n\n")));
}

// Returns null without an open document. The menu belongs to the window and is not shown here: the
// caller shows it and sees to its deletion. An empty `page_id` means a click beside the cards, and
// gives the menu without the entry that opens a page.
QMenu* PagesController::build_grid_menu(const QString& page_id) {
  if (!host().document().is_open())
    return nullptr;
  OrganizerView& grid = host().organizer();
  auto* menu = new QMenu(host().window_widget());
  if (!page_id.isEmpty()) {
    // A right click on a card already selected keeps a multiple selection: the menu's
    // commands act on all of it.
    if (!grid.selected_ids().contains(page_id))
      grid.select_only(host().document().index_of(page_id));
    QAction* open = menu->addAction(::tr("Apri nell'editor"));
    theme::mark_icon(open, QStringLiteral("edit"));
    // `page_id` is captured by value because the entry is triggered long after this method has
    // returned.
    connect(open, &QAction::triggered, this, [this, page_id] { open_in_editor(page_id); });
    menu->addSeparator();
  }
  const auto& a = actions_;
  menu->addActions({a.rotate_left, a.rotate_right});
  menu->addSeparator();
  menu->addActions({a.move_up, a.move_down, a.move_to_start, a.move_to_end});
  menu->addSeparator();
  menu->addActions({a.extract, a.delete_pages});
  return menu;
}

void PagesController::grid_context_menu(const QPoint& pos) {
  // `pos` is in the grid viewport's coordinates.
  OrganizerView& grid = host().organizer();
  QMenu* menu = build_grid_menu(grid.page_id_at(pos));
  if (!menu)
    return;
  // popup returns while the menu is still open, so it can't be deleted here. Without this
  // attribute each right click would leave one more menu alive until the window goes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(grid.map_grid_to_global(pos));
}
