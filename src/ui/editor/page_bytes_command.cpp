/*
 * Undo and redo share one path, which looks the page up by its id at each run, so that a changed
 * page order does not misdirect the step, and replaces its content with the stored bytes.
 */
#include "ui/editor/page_bytes_command.h"

#include "core/content/page_edit.h"
#include "core/document/document.h"
#include "ui/editor/editor.h"

PageBytesCmd::PageBytesCmd(EditorWidget* editor, PdfDocument* document, const QString& page_id,
                           const QString& text, QByteArray before, QByteArray after)
    : QUndoCommand(text), editor_(editor), document_(document), page_id_(page_id),
      before_(std::move(before)), after_(std::move(after)) {}

void PageBytesCmd::redo() {
  if (first_) {
    first_ = false;
    return;
  }
  install(true);
}

void PageBytesCmd::undo() { install(false); }

void PageBytesCmd::install(bool after) {
  if (!editor_ || !can_install())
    return;
  const int index = document_->index_of(page_id_);
  // When the document no longer has the page, nothing is written and installed() is not called.
  if (index < 0)
    return;
  const QByteArray& bytes = after ? after_ : before_;
  EditorWidget::CommandScope scope(editor_);
  editor_->ensure_page(page_id_);
  content::apply_page_edit(*document_, index, [&](const QByteArray&) { return bytes; });
  editor_->after_base_change(page_id_);
  installed(after);
}
