/*
 * Supplies the default language question: a fixed list with "ita+eng" preselected, whose chosen
 * entry is returned unchanged as the language string.
 */
#include "app/features/ocr/ocr_dialogs.h"

#include "core/i18n/i18n.h"

#include <QInputDialog>

OcrDialogs::OcrDialogs() {
  ocr_languages = [](QWidget* parent) -> std::optional<QString> {
    bool ok = false;
    const QString choice = QInputDialog::getItem(
        parent, ::tr("Riconosci testo (OCR)"),
        ::tr("Lingue del documento (pagine già testuali: saltate;\ni dati lingua mancanti "
             "vengono scaricati automaticamente):"),
        {QStringLiteral("ita+eng"), QStringLiteral("ita"), QStringLiteral("eng")}, 0, false, &ok);
    // Cancelling still returns a text from getItem; only `ok` tells it from a choice.
    if (!ok)
      return std::nullopt;
    return choice;
  };
}
