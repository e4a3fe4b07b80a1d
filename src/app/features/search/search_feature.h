// "Trova nel documento…": the editor's text search bar, in either view (the editor is shown).
#pragma once

#include "app/shell/feature.h"

class TextSearch;

class SearchFeature : public Feature {
  Q_OBJECT
public:
  SearchFeature(DocumentHost& host, QObject* parent);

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
