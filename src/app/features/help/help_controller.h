// The information of the "&?" menu: About, the open-source licences, the licence agreement.
#pragma once

#include "app/shell/feature_controller.h"

// The commands of the "&?" menu.
struct HelpActions {
  QAction *about = nullptr, *licenses = nullptr, *eula = nullptr;
};

class HelpController : public Controller<HelpActions> {
  Q_OBJECT
public:
  HelpController(DocumentHost& host, QObject* parent);

  void action_about();
  void action_licenses();
  void action_eula();

  QList<MenuEntry> menu_entries() const override;
};
