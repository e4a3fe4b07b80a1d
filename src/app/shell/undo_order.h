// Which of the window's two undo stacks holds the user's last step. Undo takes back the step
// done most recently in either stack, redo brings back the step undone most recently, so that
// Ctrl+Z undoes the last thing the user did whichever view it was done in (a form value or a
// decoration applied in the editor lives on the page stack beside the editor's own edits).
//
// GUI thread only. It watches the stacks' index; it owns nothing.
#pragma once

#include <QObject>
#include <map>
#include <vector>

class QUndoStack;

class UndoOrder : public QObject {
  Q_OBJECT
public:
  UndoOrder(QUndoStack* pages, QUndoStack* overlays, QObject* parent);

  // The stack whose next undo is the most recent step done; nullptr when neither can undo.
  QUndoStack* undo_stack() const;
  // The stack whose next redo is the most recent step undone; nullptr when neither can redo.
  QUndoStack* redo_stack() const;

private:
  // When each command of a stack was last done and last undone (a running count).
  struct Times {
    std::vector<quint64> done;
    std::vector<quint64> undone;
    int index = 0;
  };
  void follow(QUndoStack* stack, int index);

  QUndoStack* pages_;
  QUndoStack* overlays_;
  std::map<const QUndoStack*, Times> times_;
  quint64 clock_ = 0;
};
