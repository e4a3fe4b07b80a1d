// ui/commands/ holds the undo commands: page commands (this header) on the page stack,
// overlay commands pushed by the editor and item commands pushed by the items themselves,
// both on the overlay stack.
//
// The undo commands of the page stack: reordering, turning, deleting and inserting pages,
// and replacing the whole document's bytes. Each keeps the page models (ids and overlay
// records) alive so that undo and redo give back the very same pages.
//
// GUI thread only. Every command except the ones noted performs its change in its first
// redo, i.e. when it is pushed. Failures of the document model propagate out of redo/undo
// (and out of QUndoStack::push): push through push_page_cmd() so that a command whose first
// run fails is deleted instead of leaking.
#pragma once

#include "core/document/document.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUndoCommand>
#include <memory>
#include <optional>

class QUndoStack;

// What the page commands reach through: the document model and the views to rebuild.
// The organizer implements it; a window that also hosts the editor can wrap it.
class PageCmdHost {
public:
  virtual ~PageCmdHost() = default;
  virtual PdfDocument* page_docmodel() const = 0;
  // Rebuilds the page views from the model, selecting those indices (none: no selection).
  virtual void refresh_selecting(const QList<int>& indices) = 0;
  // Rebuilds the page views from the model, selecting the pages with those ids.
  virtual void refresh_selecting_ids(const QStringList& ids) = 0;
  // Those pages' thumbnails must be drawn again; indices out of range are ignored.
  virtual void mark_stale(const QList<int>& indices) = 0;
};

// Pushes `cmd` onto `stack`, running its first redo. If that throws, the command is deleted
// and the exception propagates; the stack is unchanged.
void push_page_cmd(QUndoStack* stack, std::unique_ptr<QUndoCommand> cmd);

class PageCmd : public QUndoCommand {
public:
  PageCmd(PageCmdHost* host, const QString& label) : QUndoCommand(label), host_(host) {}
  PdfDocument* docmodel() const { return host_->page_docmodel(); }
  PageCmdHost* host() const { return host_; }

private:
  PageCmdHost* host_;
};

// "Riordina pagine": the document goes to `new_order` (redo) or `old_order` (undo), both
// lists of page ids; the views are rebuilt with `keep_selected` selected.
class ReorderPagesCmd : public PageCmd {
public:
  ReorderPagesCmd(PageCmdHost* host, QStringList old_order, QStringList new_order,
                  QStringList keep_selected = {});
  void redo() override;
  void undo() override;

private:
  QStringList old_order_, new_order_, keep_selected_;
};

// "Ruota pagine": turns the pages clockwise by `degrees` (kept modulo 360); undo turns
// them by 360 minus that.
class RotatePagesCmd : public PageCmd {
public:
  RotatePagesCmd(PageCmdHost* host, QList<int> indices, int degrees);
  void redo() override;
  void undo() override;

private:
  void turn_pages(int by);

  QList<int> indices_;
  int degrees_;
};

// "Elimina pagine": deletes the pages, keeping a one-page snapshot and the model of each.
class DeletePagesCmd : public PageCmd {
public:
  DeletePagesCmd(PageCmdHost* host, QList<int> indices);
  void redo() override;
  void undo() override;

private:
  // One run of neighbouring pages: where it began, its pages' snapshot and their models.
  struct Record {
    int index;
    QByteArray snapshot;
    QList<PageModel> models;
  };
  QList<int> indices_;    // ascending, without duplicates
  QList<Record> records_; // filled by redo, highest run first
};

// "Inserisci <file name>": inserts a PDF's pages or an image as one page at `index`. The
// source is read at construction; the first redo inserts from it (reading the file again
// if that failed; an error there propagates), later redos re-insert the snapshot taken
// after the first one, with the same page models.
class InsertPagesCmd : public PageCmd {
public:
  InsertPagesCmd(PageCmdHost* host, const QString& path, int index, bool is_image,
                 const QString& password = {});
  void redo() override;
  void undo() override;
  // Whether the source is still held, read at construction, to be inserted by the first
  // redo (false once inserted, or when the file could not be read).
  bool holds_source() const { return source_bytes_.has_value(); }

private:
  QString path_;
  int index_;
  bool is_image_;
  QString password_;
  std::optional<QByteArray> source_bytes_;
  QList<PageModel> models_;
  std::optional<QByteArray> snapshot_;
};

// A whole-document operation: redo installs `after`, undo `before`. The page models (ids
// and overlays) are kept when the page count matches, which whole-document tools ensure.
class ReplaceDocCmd : public PageCmd {
public:
  ReplaceDocCmd(PageCmdHost* host, QByteArray before, QByteArray after, const QString& label);
  void redo() override;
  void undo() override;

private:
  void install(const QByteArray& data);

  QByteArray before_, after_;
};
