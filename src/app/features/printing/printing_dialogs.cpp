#include "app/features/printing/printing_dialogs.h"

#include "core/i18n/i18n.h"

#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>

PrintingDialogs::PrintingDialogs() {
  print = [](QWidget* parent, QPrinter& printer, int page_count, bool has_selection) {
    QPrintDialog dlg(&printer, parent);
    dlg.setWindowTitle(::tr("Stampa"));
    dlg.setMinMax(1, std::max(page_count, 1));
    dlg.setOption(QAbstractPrintDialog::PrintSelection, has_selection);
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dlg.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    dlg.setOption(QAbstractPrintDialog::PrintToFile, true);
    return dlg.exec() == QDialog::Accepted;
  };
}
