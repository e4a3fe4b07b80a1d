// "Riconosci testo (OCR)…": the language choice, the language data, the recognition of the
// pages without text on worker threads behind a window-modal progress dialog that can cancel,
// and the pages done as one undo step.
#pragma once

#include "app/features/ocr/ocr_dialogs.h"
#include "app/shell/feature_controller.h"

// The text recognition command.
struct OcrActions {
  QAction* ocr = nullptr;
};

class OcrController : public Controller<OcrActions, OcrDialogs> {
  Q_OBJECT
public:
  OcrController(DocumentHost& host, QObject* parent);

  void action_ocr();

  QList<MenuEntry> menu_entries() const override;
};
