/*
 * Keeps one running clock over two undo stacks, so that steps made in different stacks can be
 * ordered in time. Each index change a stack signals reaches follow(), which stamps the steps
 * crossed with the next clock values. undo_stack() and redo_stack() compare the stamps of the two
 * stacks' next steps and return the stack with the newer one; neither moves a stack.
 */
#include "app/shell/undo_order.h"

#include <QUndoStack>

UndoOrder::UndoOrder(QUndoStack* pages, QUndoStack* overlays, QObject* parent)
    : QObject(parent), pages_(pages), overlays_(overlays) {
  for (QUndoStack* stack : {pages_, overlays_}) {
    // Steps already on the stack count as time 0, older than anything stamped later. The entry
    // made here is also what times_.at() relies on below.
    times_[stack].index = stack->index();
    connect(stack, &QUndoStack::indexChanged, this,
            [this, stack](int index) { follow(stack, index); });
  }
}

void UndoOrder::follow(QUndoStack* stack, int index) {
  Times& t = times_[stack];
  const auto count = static_cast<std::size_t>(stack->count());
  if (count == 0) {
    t = Times{}; // cleared
    return;
  }
  // A push after undos drops the steps above the index: the vectors follow the stack's size.
  t.done.resize(count, 0);
  t.undone.resize(count, 0);
  if (index > t.index) {
    for (int i = t.index; i < index; ++i)
      t.done[static_cast<std::size_t>(i)] = ++clock_;
  } else if (index < t.index) {
    // Stamps downwards, as undo runs: from index 5 to 3, step 4 is stamped first and step 3, the
    // next to redo, gets the newest time.
    for (int i = t.index - 1; i >= index; --i)
      t.undone[static_cast<std::size_t>(i)] = ++clock_;
  } else if (index > 0) {
    // A step merged into the top one: it is the newest thing done.
    t.done[static_cast<std::size_t>(index - 1)] = ++clock_;
  }
  t.index = index;
}

QUndoStack* UndoOrder::undo_stack() const {
  QUndoStack* best = nullptr;
  quint64 newest = 0;
  for (QUndoStack* stack : {pages_, overlays_}) {
    if (!stack->canUndo())
      continue;
    const Times& t = times_.at(stack);
    const auto i = static_cast<std::size_t>(stack->index() - 1);
    const quint64 when = i < t.done.size() ? t.done[i] : 0;
    if (!best || when > newest) {
      best = stack;
      newest = when;
    }
  }
  return best;
}

QUndoStack* UndoOrder::redo_stack() const {
  QUndoStack* best = nullptr;
  quint64 newest = 0;
  for (QUndoStack* stack : {pages_, overlays_}) {
    if (!stack->canRedo())
      continue;
    const Times& t = times_.at(stack);
    const auto i = static_cast<std::size_t>(stack->index());
    const quint64 when = i < t.undone.size() ? t.undone[i] : 0;
    if (!best || when > newest) {
      best = stack;
      newest = when;
    }
  }
  return best;
}
