// "Stampa…": the print dialog, then the baked pages painted onto the chosen printer on a worker
// thread behind a progress dialog that can cancel; nothing is written to disk.
#pragma once

#include "app/features/printing/printing_dialogs.h"
#include "app/shell/feature_controller.h"

class PrintingController : public FeatureController {
  Q_OBJECT
public:
  PrintingController(DocumentHost& host, QObject* parent);

  struct Actions {
    QAction* print = nullptr;
  };
  const Actions& actions() const { return actions_; }
  PrintingDialogs& dialogs() { return dialogs_; }

  void action_print();

  QList<MenuEntry> menu_entries() const override;

private:
  Actions actions_;
  PrintingDialogs dialogs_;
};
