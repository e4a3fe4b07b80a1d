// The redaction: "Redazione" (the editor's tool that marks areas by dragging rectangles),
// "Segna da una ricerca…" (every hit of a term, an expression or a ready pattern becomes a
// mark), "Togli i segni di redazione" and "Applica la redazione…". Marks are overlay records
// of the pages ({"type": "redaction"}), so they show, move, go and come back with the
// editor's own undo and are saved with the project; applying them is one undo step of the
// page stack that takes what lies under them out of the working copy (core/redaction/).
#pragma once

#include "app/features/redaction/redaction_dialogs.h"
#include "app/shell/feature_controller.h"

#include "core/redaction/redact.h"

#include <QPair>
#include <QRectF>

class QUndoCommand;

struct RedactionActions {
  QAction *tool = nullptr, *search = nullptr, *clear = nullptr, *apply = nullptr;
};

class RedactionController : public Controller<RedactionActions, RedactionDialogs> {
  Q_OBJECT
public:
  RedactionController(DocumentHost& host, QObject* parent);

  void action_tool();
  void action_search();
  void action_clear();
  void action_apply();

  // The marks of every page (after the editor has written its items back), in page order.
  QList<redaction::Mark> marks();
  // The marks not taken out of the document yet: every mark, except those the last applying
  // took out while that step is still done (not undone) and the mark is where it was.
  QList<redaction::Mark> unapplied_marks();

  QList<MenuEntry> menu_entries() const override;
  // Unapplied marks hide nothing: the output asks whether to apply them first
  // (dialogs().before_output); applying runs as action_apply does.
  bool may_output() override;
  void document_replaced() override;

private:
  // Asks for the options and applies `list` as one page step; whether it was applied.
  bool apply_marks(const QList<redaction::Mark>& list);

  // What the last applying took out: its step on the page stack and its marks by page id.
  const QUndoCommand* applied_step_ = nullptr;
  QList<QPair<QString, QRectF>> applied_marks_;
};
