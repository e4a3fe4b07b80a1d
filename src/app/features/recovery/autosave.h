// When the window writes its unsaved work to the recovery folder: every two minutes while
// there is unsaved work, and after every 20 changes. The working copy is serialized on the
// GUI thread only when it changed since the last write (typing and overlay edits leave it
// alone); building and writing the archive happen on the recovery session's worker thread,
// so a write never holds up typing.
#pragma once

#include "core/project/recovery.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

class Autosave : public QObject {
  Q_OBJECT
public:
  // What one write needs, taken when a write is due.
  struct State {
    const PdfDocument* doc = nullptr; // the window's model; read only during the call
    AssetMap assets;                  // the assets in use
    QString name;                     // the document's name as the title shows it
    QString source;                   // the PDF or project the work came from
  };

  static constexpr int kIntervalMs = 2 * 60 * 1000;
  static constexpr int kChangesPerWrite = 20;

  // `capture` answers the state to write, or nothing when there is no unsaved work; it runs
  // on the GUI thread. Starts the periodic timer.
  explicit Autosave(std::function<std::optional<State>()> capture, QObject* parent = nullptr);

  // One change of the work (an undo step done, undone or redone; a change without a step).
  // Every kChangesPerWrite-th change writes, once control is back in the event loop.
  void note_change();
  // Writes now when there is unsaved work. A failure goes to the error log. Never throws.
  void save_now();
  // The work is saved or discarded: the recovery files go.
  void work_clean();
  // The model holds another document now: the cached working copy no longer applies.
  void document_replaced();

  RecoverySession& session() { return session_; }
  QTimer& timer() { return timer_; }

private:
  std::function<std::optional<State>()> capture_;
  RecoverySession session_;
  QTimer timer_;
  int changes_ = 0;
  bool write_scheduled_ = false;
  // The working copy's bytes as last serialized, with the generation they belong to.
  std::optional<QByteArray> cached_pdf_;
  int cached_generation_ = -1;
};
