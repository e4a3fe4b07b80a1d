/*
 * Runs four commands that stamp text on the pages of the working copy. An action first requires an
 * open document, then asks its options through dialogs_, wraps the answer in a function from PDF
 * bytes to PDF bytes and passes it to stamp(), which applies it to the document. The constructor
 * also fills the shared preview_page function, which the dialogs call to draw the current page
 * without knowing the host.
 */
#include "app/features/decorations/decorations_controller.h"

#include "core/document/document.h"
#include "core/i18n/i18n.h"
#include "core/tools/page_decorations.h"
#include "ui/editor/editor.h"
#include "ui/organizer/organizer.h"

#include <QAction>
#include <QDate>
#include <algorithm>

DecorationsController::DecorationsController(DocumentHost& host, QObject* parent)
    : Controller(host, parent) {
  actions_.page_numbers = command(
      "Numeri di pagina…", {}, {}, {}, [this] { action_page_numbers(); }, true);
  actions_.watermark = command(
      "Filigrana…", {}, {}, {}, [this] { action_watermark(); }, true);
  actions_.header_footer = command(
      "Intestazione e piè di pagina…", {}, {}, {}, [this] { action_header_footer(); }, true);
  actions_.bates = command(
      "Numerazione Bates…", {}, {}, {}, [this] { action_bates(); }, true);
  // The dialogs preview the page the user looks at: the editor's, else the first selected in
  // the organizer, else the first.
  *dialogs_.preview_page = [this]() -> std::optional<DecorationPreviewPage> {
    const PdfDocument& doc = this->host().document();
    // Tested first because the clamp below needs at least one page: with none, its upper bound
    // would be -1, under its lower bound.
    if (!doc.is_open() || doc.page_count() == 0)
      return std::nullopt;
    int index = 0;
    if (this->host().current_view() == DocumentHost::kEditor)
      index = this->host().editor().current_index();
    else if (const QList<int> selected = this->host().organizer().selected_indices();
             !selected.isEmpty())
      index = selected.first();
    // Brings any index into the document: -1 becomes 0, and 7 in a document of 5 pages becomes 4.
    index = std::clamp(index, 0, doc.page_count() - 1);
    try {
      // The editor's pending changes reach the document before the snapshot, so the preview shows
      // the page as it would be stamped.
      this->host().sync_editor();
      return DecorationPreviewPage{doc.snapshot_page(index), index, doc.page_count()};
    } catch (...) {
      return std::nullopt; // no preview rather than no dialog
    }
  };
}

QList<MenuEntry> DecorationsController::menu_entries() const {
  return {{MenuId::Tools, 40, 0, actions_.page_numbers},
          {MenuId::Tools, 40, 1, actions_.watermark},
          {MenuId::Tools, 40, 2, actions_.header_footer},
          {MenuId::Tools, 40, 3, actions_.bates}};
}

// Called last by the four actions, so a refusal here comes after the options were chosen and
// leaves the document as it was. The callers' functions capture local variables by reference:
// apply_doc_op() must be done with transform before this returns.
void DecorationsController::stamp(const std::function<QByteArray(const QByteArray&)>& transform,
                                  const QString& title) {
  // Where the user works: the editor keeps its page and its own undo steps (an edit of the
  // page's own text still open is committed first, as it is part of the bytes stamped).
  if (!host().accept_broken_signatures())
    return;
  host().sync_editor();
  host().apply_doc_op(transform, title);
}

void DecorationsController::action_page_numbers() {
  if (!host().require_doc())
    return;
  const std::optional<DecorationsDialogs::Numbering> choice =
      dialogs_.page_numbers(host().window_widget(), host().document().page_count());
  if (!choice)
    return;
  stamp(
      [&](const QByteArray& bytes) {
        return add_page_numbers(bytes, choice->format, choice->position, choice->font, choice->size,
                                choice->color, 1, choice->skip_first, choice->scope);
      },
      ::tr("Numeri di pagina"));
}

void DecorationsController::action_bates() {
  if (!host().require_doc())
    return;
  const std::optional<QVariantMap> choice = dialogs_.bates(host().window_widget());
  if (!choice)
    return;
  stamp(
      [&](const QByteArray& bytes) {
        // The answer is a loose map, so optional keys may be missing: without "pages" the list in
        // scope stays empty, and without "color" rgb is empty.
        const QVariantList rgb = choice->value(QStringLiteral("color")).toList();
        DecorationScope scope;
        for (const QVariant& page : choice->value(QStringLiteral("pages")).toList())
          scope.pages << page.toInt();
        // Validity is tested rather than the number, so a chosen margin of 0 is kept while a
        // missing key leaves the default of DecorationScope.
        if (const QVariant margin = choice->value(QStringLiteral("margin")); margin.isValid())
          scope.margin = margin.toDouble();
        // A list that does not hold exactly three components gives the dark grey 0.15 instead of
        // being indexed past its end.
        const DecorationColor color =
            rgb.size() == 3
                ? DecorationColor{rgb[0].toDouble(), rgb[1].toDouble(), rgb[2].toDouble()}
                : DecorationColor{0.15, 0.15, 0.15};
        // The start is read as a 64-bit number, so a count beyond 2147483647 is not cut down to an
        // int.
        return add_bates(bytes, choice->value(QStringLiteral("prefix")).toString(),
                         choice->value(QStringLiteral("start")).toLongLong(),
                         choice->value(QStringLiteral("digits")).toInt(),
                         choice->value(QStringLiteral("suffix")).toString(),
                         choice->value(QStringLiteral("position")).toString(),
                         choice->value(QStringLiteral("font")).toString(), 9.0, color, scope);
      },
      ::tr("Numerazione Bates"));
}

void DecorationsController::action_header_footer() {
  if (!host().require_doc())
    return;
  const std::optional<DecorationsDialogs::Bands> choice =
      dialogs_.header_footer(host().window_widget());
  // One filled band is enough to go on; with both empty there is nothing to stamp and no undo step
  // is made.
  if (!choice || (choice->header.isEmpty() && choice->footer.isEmpty()))
    return;
  const QString today = short_date(QDate::currentDate());
  QVariantMap header = choice->header, footer = choice->footer;
  // The date goes only into a band that has content. An empty map means "no band", and inserting
  // the key would make it non-empty.
  for (QVariantMap* band : {&header, &footer})
    if (!band->isEmpty())
      band->insert(QStringLiteral("date"), today);
  stamp(
      [&](const QByteArray& bytes) {
        return add_header_footer(bytes, header, footer, choice->font, 9.0, choice->color,
                                 choice->scope);
      },
      ::tr("Intestazione e piè di pagina"));
}

void DecorationsController::action_watermark() {
  if (!host().require_doc())
    return;
  const std::optional<DecorationsDialogs::Watermark> choice =
      dialogs_.watermark(host().window_widget());
  // Text made only of spaces counts as no text. The trimming serves this test alone: the text is
  // stamped as the dialog answered it.
  if (!choice || choice->text.trimmed().isEmpty())
    return;
  stamp(
      [&](const QByteArray& bytes) {
        return add_watermark(bytes, choice->text, choice->font, choice->color, choice->opacity,
                             choice->diagonal, choice->on_top, std::nullopt, choice->scope);
      },
      ::tr("Filigrana"));
}
