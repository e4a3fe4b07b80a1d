/*
 * Binds each question to a modal dialog that is built on the stack, run with exec() and read only
 * if accepted.
 */
#include "app/features/decorations/decorations_dialogs.h"

#include "ui/dialogs/decoration_dialogs.h"

namespace {

std::optional<DecorationPreviewPage>
page_of(const std::shared_ptr<std::function<std::optional<DecorationPreviewPage>()>>& source) {
  // Both are tested: the pointer may be null, and the function is empty until the controller sets
  // it, when calling it would throw std::bad_function_call.
  return source && *source ? (*source)() : std::nullopt;
}

} // namespace

DecorationsDialogs::DecorationsDialogs() {
  // The functions below hold the shared pointer, not `this`, so they keep working in copies of the
  // struct. The pointed function is read each time a dialog opens, so it can be assigned after
  // construction.
  const auto source = preview_page;
  page_numbers = [source](QWidget* parent, int page_count) -> std::optional<Numbering> {
    NumberingDialog dlg(page_count, parent, page_of(source));
    if (dlg.exec() != QDialog::Accepted)
      return std::nullopt;
    return Numbering{dlg.format(),   dlg.position(), dlg.size(), dlg.skip_first(),
                     dlg.font_key(), dlg.color(),    dlg.scope()};
  };
  bates = [source](QWidget* parent) -> std::optional<QVariantMap> {
    BatesDialog dlg(parent, page_of(source));
    if (dlg.exec() != QDialog::Accepted)
      return std::nullopt;
    return dlg.values();
  };
  header_footer = [source](QWidget* parent) -> std::optional<Bands> {
    HeaderFooterDialog dlg(parent, page_of(source));
    if (dlg.exec() != QDialog::Accepted)
      return std::nullopt;
    return Bands{dlg.header(), dlg.footer(), dlg.font_key(), dlg.color(), dlg.scope()};
  };
  watermark = [source](QWidget* parent) -> std::optional<Watermark> {
    WatermarkDialog dlg(parent, page_of(source));
    if (dlg.exec() != QDialog::Accepted)
      return std::nullopt;
    return Watermark{dlg.text(),     dlg.opacity(), dlg.diagonal(), dlg.on_top(),
                     dlg.font_key(), dlg.color(),   dlg.scope()};
  };
}
