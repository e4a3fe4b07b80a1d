// The page decorations of the main window: "Numeri di pagina…", "Numerazione Bates…",
// "Intestazione e piè di pagina…" and "Filigrana…". Each stamps the working copy through the
// whole-document operation, so one undo restores the bytes as they were.
#include "app/main_window.h"
#include "core/i18n/i18n.h"
#include "core/tools/page_decorations.h"
#include "ui/dialogs/decoration_dialogs.h"

#include <QDate>

// Fills the dialog functions that the actions below call through dialogs_, so it must run before
// any of them. Each shows its dialog modally and returns the values entered, or no value when it
// is not accepted; the results are read before the dialog is destroyed.
void MainWindow::install_decoration_dialogs() {
  dialogs_.page_numbers = [](QWidget* parent, int page_count) -> std::optional<Dialogs::Numbering> {
    NumberingDialog dlg(page_count, parent);
    if (dlg.exec() != QDialog::Accepted)
      return std::nullopt;
    return Dialogs::Numbering{dlg.format(), dlg.position(), dlg.size(), dlg.skip_first()};
  };
  // The map's keys are a contract with action_bates, which reads "prefix", "start", "digits",
  // "suffix" and "position". A missing key would silently become an empty string or 0.
  dialogs_.bates = [](QWidget* parent) -> std::optional<QVariantMap> {
    BatesDialog dlg(parent);
    if (dlg.exec() != QDialog::Accepted)
      return std::nullopt;
    return dlg.values();
  };
  dialogs_.header_footer = [](QWidget* parent) -> std::optional<Dialogs::Bands> {
    HeaderFooterDialog dlg(parent);
    if (dlg.exec() != QDialog::Accepted)
      return std::nullopt;
    return Dialogs::Bands{dlg.header(), dlg.footer()};
  };
  dialogs_.watermark = [](QWidget* parent) -> std::optional<Dialogs::Watermark> {
    WatermarkDialog dlg(parent);
    if (dlg.exec() != QDialog::Accepted)
      return std::nullopt;
    return Dialogs::Watermark{dlg.text(), dlg.opacity(), dlg.diagonal(), dlg.on_top()};
  };
}

void MainWindow::action_page_numbers() {
  if (!require_doc())
    return;
  const std::optional<Dialogs::Numbering> choice =
      dialogs_.page_numbers(this, document_.page_count());
  if (!choice)
    return;
  // The lambdas hold choice by reference, so they must be run before this method returns. The same
  // goes for the other three actions.
  run_page_op([&] {
    apply_doc_op(
        [&](const QByteArray& bytes) {
          // Format, position, size and skip_first come from the dialog; the remaining arguments
          // are fixed here.
          return add_page_numbers(bytes, choice->format, choice->position, {}, choice->size,
                                  {0.25, 0.25, 0.25}, 1, choice->skip_first);
        },
        ::tr("Numeri di pagina"));
  });
}

void MainWindow::action_bates() {
  if (!require_doc())
    return;
  const std::optional<QVariantMap> choice = dialogs_.bates(this);
  if (!choice)
    return;
  run_page_op([&] {
    apply_doc_op(
        [&](const QByteArray& bytes) {
          // start is read as a 64-bit number, so one such as 3000000000, beyond the range of a
          // 32-bit int, is kept whole.
          return add_bates(bytes, choice->value(QStringLiteral("prefix")).toString(),
                           choice->value(QStringLiteral("start")).toLongLong(),
                           choice->value(QStringLiteral("digits")).toInt(),
                           choice->value(QStringLiteral("suffix")).toString(),
                           choice->value(QStringLiteral("position")).toString());
        },
        ::tr("Numerazione Bates"));
  });
}

void MainWindow::action_header_footer() {
  if (!require_doc())
    return;
  const std::optional<Dialogs::Bands> choice = dialogs_.header_footer(this);
  // Accepting the dialog with both bands empty counts as cancelling, so the document is not
  // rewritten and no undo step is asked for.
  if (!choice || (choice->header.isEmpty() && choice->footer.isEmpty()))
    return;
  // Read once before the operation, so header and footer carry the same date even around midnight.
  // Day and month have two digits: 5 March starts with 05/03.
  const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
  QVariantMap header = choice->header, footer = choice->footer;
  // An empty band is left alone, because the date entry would make it look filled in.
  for (QVariantMap* band : {&header, &footer})
    if (!band->isEmpty())
      band->insert(QStringLiteral("date"), today);
  run_page_op([&] {
    apply_doc_op([&](const QByteArray& bytes) { return add_header_footer(bytes, header, footer); },
                 ::tr("Intestazione e piè di pagina"));
  });
}

void MainWindow::action_watermark() {
  if (!require_doc())
    return;
  const std::optional<Dialogs::Watermark> choice = dialogs_.watermark(this);
  // Trimming serves this test only: text made of spaces is refused, but accepted text is passed on
  // with its outer spaces.
  if (!choice || choice->text.trimmed().isEmpty())
    return;
  run_page_op([&] {
    apply_doc_op(
        [&](const QByteArray& bytes) {
          return add_watermark(bytes, choice->text, {}, {0.72, 0.72, 0.72}, choice->opacity,
                               choice->diagonal, choice->on_top);
        },
        ::tr("Filigrana"));
  });
}
