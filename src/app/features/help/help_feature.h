// The information of the "&?" menu: About, the open-source licences, the licence agreement.
#pragma once

#include "app/shell/feature.h"

class HelpFeature : public Feature {
  Q_OBJECT
public:
  HelpFeature(DocumentHost& host, QObject* parent);

  struct Actions {
    QAction *about = nullptr, *licenses = nullptr, *eula = nullptr;
  };
  const Actions& actions() const { return actions_; }

  void action_about();
  void action_licenses();
  void action_eula();

  QList<MenuEntry> menu_entries() const override;

private:
  Actions actions_;
};
