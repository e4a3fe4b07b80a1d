#include "app/features/decorations/decorations_dialogs.h"

#include "ui/dialogs/decoration_dialogs.h"

DecorationsDialogs::DecorationsDialogs() {
  page_numbers = [](QWidget* parent, int page_count) -> std::optional<Numbering> {
    NumberingDialog dlg(page_count, parent);
    if (dlg.exec() != QDialog::Accepted)
      return std::nullopt;
    return Numbering{dlg.format(), dlg.position(), dlg.size(), dlg.skip_first()};
  };
  bates = [](QWidget* parent) -> std::optional<QVariantMap> {
    BatesDialog dlg(parent);
    if (dlg.exec() != QDialog::Accepted)
      return std::nullopt;
    return dlg.values();
  };
  header_footer = [](QWidget* parent) -> std::optional<Bands> {
    HeaderFooterDialog dlg(parent);
    if (dlg.exec() != QDialog::Accepted)
      return std::nullopt;
    return Bands{dlg.header(), dlg.footer()};
  };
  watermark = [](QWidget* parent) -> std::optional<Watermark> {
    WatermarkDialog dlg(parent);
    if (dlg.exec() != QDialog::Accepted)
      return std::nullopt;
    return Watermark{dlg.text(), dlg.opacity(), dlg.diagonal(), dlg.on_top()};
  };
}
