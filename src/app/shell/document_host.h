// What a feature of the window sees of it: the one document model, the two views, the undo
// stacks, the work's saved state, and the few services every document command shares (one undo
// step for a whole-document change, the signature warning, the baked copy, the status bar).
// The main window implements it; a feature keeps a reference for its whole life (the window
// outlives every feature it holds).
//
// GUI thread only. Nothing here throws unless its comment says so.
#pragma once

#include "core/project/asset_map.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class EditorWidget;
class OrganizerView;
class PdfDocument;
class QSettings;
class QUndoStack;
class QWidget;

class DocumentHost {
public:
  // The views, by their index in the window's stack.
  static constexpr int kOrganizer = 0;
  static constexpr int kEditor = 1;

  virtual ~DocumentHost() = default;

  // --- the document and its views ---------------------------------------------------------
  // The one model of the run: its content is replaced on open, never the object.
  virtual PdfDocument& document() = 0;
  // The overlay assets (images, signatures) shared by the editor, the project and the export.
  virtual AssetMap& assets() = 0;
  virtual OrganizerView& organizer() = 0;
  virtual EditorWidget& editor() = 0;
  // Page and whole-document steps (the organizer's stack).
  virtual QUndoStack& page_stack() = 0;
  // The shown view (kOrganizer, kEditor) and the switch between them.
  virtual int current_view() const = 0;
  virtual void show_view(int index) = 0;
  // The window: parent of every dialog and owner of window-wide shortcuts.
  virtual QWidget* window_widget() = 0;
  // The application's settings store.
  virtual QSettings& settings() = 0;
  // A status bar message (0: until the next one).
  virtual void show_status(const QString& text, int timeout_ms = 0) = 0;

  // --- the work and its saved state -------------------------------------------------------
  // The model takes over the content of `fresh`; both undo stacks are emptied, the replaced
  // backend is closed and every feature hears of it (document_replaced).
  virtual void adopt_document(std::unique_ptr<PdfDocument> fresh) = 0;
  // The project the work was last saved to or opened from, if any.
  virtual const std::optional<QString>& project_path() const = 0;
  virtual void set_project_path(const std::optional<QString>& path) = 0;
  // Whether a close would lose work: a stack away from its clean state, text being typed, or
  // a change that no undo step records.
  virtual bool is_dirty() const = 0;
  // Records a change that no undo step holds (it stays until the next save or open).
  virtual void mark_dirty() = 0;
  // The work is as saved: both stacks clean, no unrecorded change.
  virtual void mark_clean() = 0;
  // Title and enabling follow the work's state again.
  virtual void update_title() = 0;
  // Tells every feature that a document was opened (after the open's own messages).
  virtual void announce_opened() = 0;

  // --- shared services of the document commands -------------------------------------------
  // True with an open document; otherwise the status message "Apri prima un documento".
  virtual bool require_doc() = 0;
  // Runs a page operation after the editor has written back and released its page and the
  // overlay history has ended. False when the user declined to change a signed document (the
  // operation did not run). What `op` throws propagates.
  virtual bool run_page_op(const std::function<void()>& op) = 0;
  // A whole-document operation as one undo step: runs `transform` on the document's bytes and
  // pushes the result (every page keeps its id and overlays). A failure shows
  // "{} non riuscita:\n{}" and changes nothing; answers whether it applied.
  virtual bool apply_doc_op(const std::function<QByteArray(const QByteArray&)>& transform,
                            const QString& title) = 0;
  // Pushes the change from `before` to `after` as one undo step named `title`, and shows the
  // editor's page anew. Throws what reading `after` throws (nothing is then pushed).
  virtual void push_document_step(const QByteArray& before, const QByteArray& after,
                                  const QString& title) = 0;
  // Before an output that breaks the document's digital signatures: tells the user once per
  // document (a warning box); false when the user cancels.
  virtual bool accept_broken_signatures() = 0;
  // Before an output of the work (export, images, print): writes the editor back and asks
  // every feature whether the output may go (FeatureController::may_output); false when one
  // of them stops it.
  virtual bool ready_for_output() = 0;
  // Writes the editor's state into the model: an open edit of the page's own text is committed
  // and the overlays become records; the page stays shown.
  virtual void sync_editor() = 0;
  // The document with its overlays drawn in (fillable form mode), as bytes. Throws what the
  // export throws.
  virtual QByteArray baked_copy() = 0;
  // The file the work belongs to: the project, else the PDF it came from ("" for neither).
  virtual QString work_file() const = 0;
  // The status text of a written file, saying when it keeps the source's protection.
  virtual QString written_note(const QString& text) const = 0;
};
