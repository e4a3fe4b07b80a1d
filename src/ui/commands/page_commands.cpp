#include "ui/commands/page_commands.h"

#include <QFile>
#include <QUndoStack>
#include <algorithm>

void push_page_cmd(QUndoStack* stack, std::unique_ptr<QUndoCommand> cmd) {
  // QUndoStack::push runs redo() before it takes ownership: if redo throws, the command is
  // still ours to delete.
  stack->push(cmd.get());
  cmd.release();
}

// --- reorder ---------------------------------------------------------------------------

ReorderPagesCmd::ReorderPagesCmd(PageCmdHost* host, QStringList old_order_, QStringList new_order_,
                                 QStringList keep_selected_)
    : PageCmd(host, QStringLiteral("Riordina pagine")), old_order(std::move(old_order_)),
      new_order(std::move(new_order_)), keep_selected(std::move(keep_selected_)) {}

void ReorderPagesCmd::redo() {
  docmodel()->reorder_by_ids(new_order);
  host()->refresh_selecting_ids(keep_selected);
}

void ReorderPagesCmd::undo() {
  docmodel()->reorder_by_ids(old_order);
  host()->refresh_selecting_ids(keep_selected);
}

// --- rotate ----------------------------------------------------------------------------

RotatePagesCmd::RotatePagesCmd(PageCmdHost* host, QList<int> indices_, int degrees_)
    : PageCmd(host, QStringLiteral("Ruota pagine")), indices(std::move(indices_)),
      degrees(((degrees_ % 360) + 360) % 360) {}

void RotatePagesCmd::turn_pages(int by) {
  host()->mark_stale(indices);
  if (by % 360 != 0)
    for (int i : indices)
      docmodel()->rotate_page(i, by);
  host()->refresh_selecting(indices);
}

void RotatePagesCmd::redo() { turn_pages(degrees); }
void RotatePagesCmd::undo() { turn_pages((360 - degrees) % 360); }

// --- delete ----------------------------------------------------------------------------

DeletePagesCmd::DeletePagesCmd(PageCmdHost* host, QList<int> indices_)
    : PageCmd(host, QStringLiteral("Elimina pagine")), indices(std::move(indices_)) {
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
}

void DeletePagesCmd::redo() {
  records.clear();
  PdfDocument* doc = docmodel();
  // From the highest index down, so that every recorded index is the page's original one.
  for (auto it = indices.crbegin(); it != indices.crend(); ++it) {
    const int i = *it;
    QByteArray snap = doc->snapshot_page(i);
    PageModel model = doc->delete_page(i);
    records.append(Record{i, std::move(snap), std::move(model)});
  }
  host()->refresh_selecting({});
}

void DeletePagesCmd::undo() {
  PdfDocument* doc = docmodel();
  // Ascending: each page goes back exactly to its original position.
  for (auto it = records.crbegin(); it != records.crend(); ++it)
    doc->restore_page(it->index, it->snapshot, it->model);
  host()->refresh_selecting(indices);
}

// --- insert ----------------------------------------------------------------------------

namespace {

QString file_label(const QString& path) {
  QString p = path;
  p.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return QStringLiteral("Inserisci ") + p.section(QLatin1Char('/'), -1);
}

std::optional<QByteArray> read_all(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return std::nullopt;
  return f.readAll();
}

} // namespace

InsertPagesCmd::InsertPagesCmd(PageCmdHost* host, const QString& path_, int index_, bool is_image_,
                               const QString& password_)
    : PageCmd(host, file_label(path_)), path(path_), index(index_), is_image(is_image_),
      password(password_), source_bytes(read_all(path_)) {}

void InsertPagesCmd::redo() {
  PdfDocument* doc = docmodel();
  if (!snapshot) {
    // First run: from the bytes read at construction, or from the file when those are
    // missing (the document model reads it then; an error reaches the pusher).
    if (is_image)
      models = {doc->insert_image_page(path, index, source_bytes)};
    else
      models = doc->insert_pdf_file(path, index, password, source_bytes);
    source_bytes.reset();
    snapshot = doc->snapshot_pages(index, models.size());
  } else {
    const int n = doc->insert_snapshot(*snapshot, index);
    doc->insert_page_models(index, models.mid(0, n));
  }
  QList<int> sel;
  for (int k = 0; k < models.size(); ++k)
    sel.append(index + k);
  host()->refresh_selecting(sel);
}

void InsertPagesCmd::undo() {
  PdfDocument* doc = docmodel();
  // Keep the models as they are now, so overlays added since survive a redo.
  for (int k = 0; k < models.size() && index + k < doc->pages().size(); ++k)
    models[k] = doc->page(index + k);
  doc->remove_pages(index, models.size());
  host()->refresh_selecting({});
}

// --- replace the whole document --------------------------------------------------------

ReplaceDocCmd::ReplaceDocCmd(PageCmdHost* host, QByteArray before_, QByteArray after_,
                             const QString& label)
    : PageCmd(host, label), before(std::move(before_)), after(std::move(after_)) {}

void ReplaceDocCmd::install(const QByteArray& data) {
  PdfDocument* doc = docmodel();
  // The model keeps its page models when the page count matches. Without a `previous`
  // out-parameter the model closes the backend it replaces once the new one is in place.
  doc->open_bytes(data, doc->pages());
  QList<int> all;
  for (int i = 0; i < doc->pages().size(); ++i)
    all.append(i);
  host()->mark_stale(all);
  host()->refresh_selecting({});
}

void ReplaceDocCmd::redo() { install(after); }
void ReplaceDocCmd::undo() { install(before); }
