/*
 * Shows the print dialog with a scaling tab built from radio buttons and turns the checked one
 * into the answer. Printer, copies and range go into the caller's QPrinter, so only the scaling is
 * returned.
 */
#include "app/features/printing/printing_dialogs.h"

#include "core/i18n/i18n.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

PrintingDialogs::PrintingDialogs() {
  print = [](QWidget* parent, QPrinter& printer, int page_count,
             bool has_selection) -> std::optional<PrintScaling> {
    QPrintDialog dlg(&printer, parent);
    dlg.setWindowTitle(::tr("Stampa"));
    // An empty document still gets a valid range: page_count 0 becomes 1 to 1.
    dlg.setMinMax(1, std::max(page_count, 1));
    dlg.setOption(QAbstractPrintDialog::PrintSelection, has_selection);
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dlg.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    dlg.setOption(QAbstractPrintDialog::PrintToFile, true);
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("pageScaling"));
    tab->setWindowTitle(::tr("Adattamento alla pagina"));
    auto* column = new QVBoxLayout(tab);
    const QList<QPair<PrintScaling, QString>> choices = {
        {PrintScaling::ShrinkOversize, ::tr("Riduci se più grande")},
        {PrintScaling::Fit, ::tr("Adatta al foglio")},
        {PrintScaling::Actual, ::tr("Dimensioni reali")}};
    QList<QRadioButton*> buttons;
    for (const auto& [scaling, text] : choices) {
      auto* b = new QRadioButton(text, tab);
      // The enum value rides on the button, so reading the answer does not depend on the order of
      // the list.
      b->setProperty("scaling", int(scaling));
      column->addWidget(b);
      buttons << b;
    }
    // The first choice is the default, so reordering the list changes what an untouched dialog
    // answers.
    buttons.first()->setChecked(true);
    column->addStretch();
    dlg.setOptionTabs({tab});
    if (dlg.exec() != QDialog::Accepted)
      return std::nullopt;
    for (QRadioButton* b : buttons)
      if (b->isChecked())
        return PrintScaling(b->property("scaling").toInt());
    return PrintScaling::ShrinkOversize;
  };
}
