// "Stampa…": the print dialog, then the baked pages painted onto the chosen printer on a worker
// thread behind a progress dialog that can cancel; nothing is written to disk.
#pragma once

#include "app/features/printing/printing_dialogs.h"
#include "app/shell/feature_controller.h"

// The printing command.
struct PrintingActions {
  QAction* print = nullptr;
};

class PrintingController : public Controller<PrintingActions, PrintingDialogs> {
  Q_OBJECT
public:
  PrintingController(DocumentHost& host, QObject* parent);

  void action_print();

  QList<MenuEntry> menu_entries() const override;
};
