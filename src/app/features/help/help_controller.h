// The information of the "&?" menu: About, the open-source licences, the licence agreement.
#pragma once

#include "app/shell/feature_controller.h"

class HelpController : public FeatureController {
  Q_OBJECT
public:
  HelpController(DocumentHost& host, QObject* parent);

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
