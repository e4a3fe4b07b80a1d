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

  QList<MenuEntry> menu_entries() const override;
};
