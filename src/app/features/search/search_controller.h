// "Trova nel documento…": the editor's text search bar, in either view (the editor is shown).
#pragma once

#include "app/shell/feature_controller.h"

class TextSearch;

class SearchController : public FeatureController {
  Q_OBJECT
public:
  SearchController(DocumentHost& host, QObject* parent);

  struct Actions {
    QAction* find = nullptr;
  };
  const Actions& actions() const { return actions_; }

  void action_find();

  QList<MenuEntry> menu_entries() const override;
  void theme_applied() override;

private:
  Actions actions_;
  TextSearch* search_ = nullptr; // owned by the editor
};
