// The page decorations: "Numeri di pagina…", "Numerazione Bates…", "Intestazione e piè di
// pagina…" and "Filigrana…". Each asks its options and stamps every page of the working copy as
// one undo step of the page stack; nothing happens without a document or when the question is
// cancelled.
#pragma once

#include "app/features/decorations/decorations_dialogs.h"
#include "app/shell/feature_controller.h"

// The commands of the page decorations.
struct DecorationsActions {
  QAction *page_numbers = nullptr, *watermark = nullptr, *header_footer = nullptr;
  QAction* bates = nullptr;
};

class DecorationsController : public Controller<DecorationsActions, DecorationsDialogs> {
  Q_OBJECT
public:
  DecorationsController(DocumentHost& host, QObject* parent);

  void action_page_numbers();
  void action_bates();
  void action_header_footer();
  void action_watermark();

  QList<MenuEntry> menu_entries() const override;

private:
  // Stamps every page as one undo step of the page stack, in either view.
  void stamp(const std::function<QByteArray(const QByteArray&)>& transform, const QString& title);
};
