#include "ui/commands/page_commands.h"

#include "core/i18n/i18n.h"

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

ReorderPagesCmd::ReorderPagesCmd(PageCmdHost* host, QStringList old_order, QStringList new_order,
                                 QStringList keep_selected)
    : PageCmd(host, QStringLiteral("Riordina pagine")), old_order_(std::move(old_order)),
      new_order_(std::move(new_order)), keep_selected_(std::move(keep_selected)) {}

void ReorderPagesCmd::redo() {
  docmodel()->reorder_by_ids(new_order_);
  host()->refresh_selecting_ids(keep_selected_);
}

void ReorderPagesCmd::undo() {
  docmodel()->reorder_by_ids(old_order_);
  host()->refresh_selecting_ids(keep_selected_);
}

// --- rotate ----------------------------------------------------------------------------

RotatePagesCmd::RotatePagesCmd(PageCmdHost* host, QList<int> indices, int degrees)
    : PageCmd(host, QStringLiteral("Ruota pagine")), indices_(std::move(indices)),
      degrees_(((degrees % 360) + 360) % 360) {}

void RotatePagesCmd::turn_pages(int by) {
  host()->mark_stale(indices_);
  if (by % 360 != 0)
    docmodel()->rotate_pages(indices_, by);
  host()->refresh_selecting(indices_);
}

void RotatePagesCmd::redo() { turn_pages(degrees_); }
void RotatePagesCmd::undo() { turn_pages((360 - degrees_) % 360); }

// --- delete ----------------------------------------------------------------------------

DeletePagesCmd::DeletePagesCmd(PageCmdHost* host, QList<int> indices)
    : PageCmd(host, QStringLiteral("Elimina pagine")), indices_(std::move(indices)) {
  std::sort(indices_.begin(), indices_.end());
  indices_.erase(std::unique(indices_.begin(), indices_.end()), indices_.end());
}

void DeletePagesCmd::redo() {
  records_.clear();
  PdfDocument* doc = docmodel();
  // From the highest run down, so that every recorded index is the page's original one;
  // each run of neighbouring pages is kept in one snapshot and goes in one removal (page by
  // page, qpdf renumbers every later page each time).
  for (auto it = indices_.crbegin(); it != indices_.crend();) {
    const int last = *it;
    int first = last;
    while (++it != indices_.crend() && *it == first - 1)
      first = *it;
    const int count = last - first + 1;
    records_.append(
        Record{first, doc->snapshot_pages(first, count), doc->pages().mid(first, count)});
    doc->remove_pages(first, count);
  }
  host()->refresh_selecting({});
}

void DeletePagesCmd::undo() {
  PdfDocument* doc = docmodel();
  // Ascending: each page goes back exactly to its original position.
  for (auto it = records_.crbegin(); it != records_.crend(); ++it)
    doc->restore_pages(it->index, it->snapshot, it->models);
  host()->refresh_selecting(indices_);
}

// --- insert ----------------------------------------------------------------------------

namespace {

QString file_label(const QString& path) {
  QString p = path;
  p.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // Kept in Italian like every undo text: the window translates it when it shows it.
  return fill(QStringLiteral("Inserisci {}"), {p.section(QLatin1Char('/'), -1)});
}

std::optional<QByteArray> read_all(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return std::nullopt;
  return f.readAll();
}

} // namespace

InsertPagesCmd::InsertPagesCmd(PageCmdHost* host, const QString& path, int index, bool is_image,
                               const QString& password)
    : PageCmd(host, file_label(path)), path_(path), index_(index), is_image_(is_image),
      password_(password), source_bytes_(read_all(path)) {}

void InsertPagesCmd::redo() {
  PdfDocument* doc = docmodel();
  if (!snapshot_) {
    // First run: from the bytes read at construction, or from the file when those are
    // missing (the document model reads it then; an error reaches the pusher).
    if (is_image_)
      models_ = {doc->insert_image_page(path_, index_, source_bytes_)};
    else
      models_ = doc->insert_pdf_file(path_, index_, password_, source_bytes_);
    source_bytes_.reset();
    snapshot_ = doc->snapshot_pages(index_, models_.size());
  } else {
    const int n = doc->insert_snapshot(*snapshot_, index_);
    doc->insert_page_models(index_, models_.mid(0, n));
  }
  QList<int> sel;
  for (int k = 0; k < models_.size(); ++k)
    sel.append(index_ + k);
  host()->refresh_selecting(sel);
}

void InsertPagesCmd::undo() {
  PdfDocument* doc = docmodel();
  // Keep the models as they are now, so overlays added since survive a redo.
  for (int k = 0; k < models_.size() && index_ + k < doc->pages().size(); ++k)
    models_[k] = doc->page(index_ + k);
  doc->remove_pages(index_, models_.size());
  host()->refresh_selecting({});
}

// --- replace the whole document --------------------------------------------------------

ReplaceDocCmd::ReplaceDocCmd(PageCmdHost* host, QByteArray before, QByteArray after,
                             const QString& label)
    : PageCmd(host, label), before_(std::move(before)), after_(std::move(after)) {}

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

void ReplaceDocCmd::redo() { install(after_); }
void ReplaceDocCmd::undo() { install(before_); }
