// "Trova nel documento…": the editor's text search bar, in either view (the editor is shown).
#pragma once

#include "app/shell/feature_controller.h"

class TextSearch;

// The text search command.
struct SearchActions {
  QAction* find = nullptr;
};

class SearchController : public Controller<SearchActions> {
  Q_OBJECT
public:
  SearchController(DocumentHost& host, QObject* parent);

  void action_find();

  QList<MenuEntry> menu_entries() const override;
  void theme_applied() override;

private:
  TextSearch* search_ = nullptr; // owned by the editor
};
