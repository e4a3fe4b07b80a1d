// The organizer's page operations: realigning after a drop, moves, turns, deletion and
// insertion. Each pushes one command on the page stack.
#include "core/document/document.h"
#include "core/i18n/i18n.h"
#include "core/platform/log.h"
#include "ui/commands/page_commands.h"
#include "ui/organizer/organizer.h"
#include "ui/organizer/page_list.h"

#include <QSet>
#include <QUndoStack>
#include <algorithm>
#include <memory>

namespace {

// Takes copies because it sorts them. Repeated ids count: a, a, b does not match a, b, b.
bool same_set(QStringList a, QStringList b) {
  if (a.size() != b.size())
    return false;
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return a == b;
}

} // namespace

void OrganizerView::on_order_dropped() {
  if (refreshing_)
    return;
  const QStringList grid = list_->ids_in_order();
  const QStringList doc = doc_ids();
  if (grid == doc)
    return;
  // The drop is reported through the event loop, so the document may have changed since. A grid
  // with other pages than the document is no valid order and is rebuilt from the model.
  if (!same_set(grid, doc)) {
    refresh();
    return;
  }
  // finish_drag() has left the dropped cards selected, so these are the ids the command receives
  // as the selection.
  push_page_cmd(undo_stack_, std::make_unique<ReorderPagesCmd>(this, doc, grid, selected_ids()));
}

// `new_ids` must hold exactly the document's pages. An unchanged order pushes nothing, so a move
// without effect leaves no undo step.
void OrganizerView::apply_order(const QStringList& new_ids,
                                std::optional<QStringList> keep_selected) {
  const QStringList doc = doc_ids();
  if (new_ids == doc)
    return;
  if (!same_set(new_ids, doc)) {
    warn(QStringLiteral("riordino con id incoerenti: ignorato"));
    refresh();
    return;
  }
  push_page_cmd(undo_stack_, std::make_unique<ReorderPagesCmd>(
                                 this, doc, new_ids, keep_selected.value_or(selected_ids())));
}

// Moves by one place whatever the size of `delta`; only its sign counts. With B and C selected in
// A B C D, moving forward swaps C with D, then B with D, and gives A D B C.
void OrganizerView::move_selected(int delta) {
  const QStringList sel = selected_ids();
  if (sel.isEmpty()) {
    emit statusMessage(::tr("Seleziona le pagine da spostare"));
    return;
  }
  const QSet<QString> chosen(sel.cbegin(), sel.cend());
  QStringList ids = doc_ids();
  const int n = ids.size();
  const int step = delta > 0 ? 1 : -1;
  // Walk against the direction of travel, so that a selected block moves as a whole.
  for (int k = 0; k < n; ++k) {
    const int i = step > 0 ? n - 1 - k : k;
    const int j = i + step;
    // A selected page at the edge stays, and so do the selected pages directly behind it, which
    // keeps their order instead of letting them change places.
    if (!chosen.contains(ids[i]) || j < 0 || j >= n || chosen.contains(ids[j]))
      continue;
    ids.swapItemsAt(i, j);
  }
  apply_order(ids);
}

void OrganizerView::move_selected_edge(bool to_start) {
  const QStringList sel = selected_ids();
  if (sel.isEmpty()) {
    emit statusMessage(::tr("Seleziona le pagine da spostare"));
    return;
  }
  move_pages_to_edge(sel, to_start);
}

void OrganizerView::move_pages_to_edge(const QStringList& ids, bool to_start) {
  const QSet<QString> chosen(ids.cbegin(), ids.cend());
  QStringList picked, others;
  // Walking the document and not `ids` keeps the relative order in both groups: from A B C D,
  // moving D and B to the start gives B D A C.
  for (const QString& id : doc_ids())
    (chosen.contains(id) ? picked : others).append(id);
  if (picked.isEmpty())
    return;
  apply_order(to_start ? picked + others : others + picked, picked);
}

void OrganizerView::rotate_selected(int degrees) {
  const QList<int> sel = selected_indices();
  if (sel.isEmpty()) {
    emit statusMessage(::tr("Seleziona almeno una pagina da ruotare"));
    return;
  }
  // The cached pictures go before the command, so that a rebuild requests new ones instead of
  // showing the pages unturned.
  mark_stale(sel);
  push_page_cmd(undo_stack_, std::make_unique<RotatePagesCmd>(this, sel, degrees));
}

void OrganizerView::delete_selected() {
  const QList<int> sel = selected_indices();
  if (sel.isEmpty()) {
    emit statusMessage(::tr("Seleziona le pagine da eliminare"));
    return;
  }
  // At least one page has to remain in the document.
  if (sel.size() >= document_->page_count()) {
    emit statusMessage(::tr("Impossibile eliminare tutte le pagine"));
    return;
  }
  push_page_cmd(undo_stack_, std::make_unique<DeletePagesCmd>(this, sel));
}

// The extension alone decides the kind, in either case of letters: "scan.PNG" goes in as an image,
// and a name with no listed extension is treated as a PDF.
void OrganizerView::insert_file(const QString& path, std::optional<int> position,
                                const QString& password) {
  static const char* const image_ext[] = {".png", ".jpg", ".jpeg", ".bmp", ".gif", ".webp"};
  bool is_image = false;
  for (const char* ext : image_ext)
    if (path.endsWith(QLatin1String(ext), Qt::CaseInsensitive))
      is_image = true;
  int at;
  if (position) {
    at = *position;
  } else {
    const QList<int> sel = selected_indices();
    // With rows 1 and 3 selected the insertion is at 4, right after the last of them.
    at = sel.isEmpty() ? document_->page_count() : sel.last() + 1;
  }
  push_page_cmd(undo_stack_, std::make_unique<InsertPagesCmd>(this, path, at, is_image, password));
}
