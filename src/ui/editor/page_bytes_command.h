// The undo step of an edit of a page's own content: the page swapped for its bytes after
// (redo) or before (undo). The edit itself is applied before the push, so that a failure
// leaves neither the page nor the stack changed; the first redo (run by the push) therefore
// does nothing. GUI thread.
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QUndoCommand>

class EditorWidget;
class PdfDocument;

class PageBytesCmd : public QUndoCommand {
public:
  PageBytesCmd(EditorWidget* editor, PdfDocument* document, const QString& page_id,
               const QString& text, QByteArray before, QByteArray after);

  void redo() override;
  void undo() override;

protected:
  // Whether the step can still be applied (the editor is checked here already).
  virtual bool can_install() const { return true; }
  // Called once the page holds its bytes again: `after` for a redo, false for an undo.
  virtual void installed(bool after) { (void)after; }

private:
  void install(bool after);

  QPointer<EditorWidget> editor_;
  PdfDocument* document_;
  QString page_id_;
  QByteArray before_, after_;
  bool first_ = true;
};
