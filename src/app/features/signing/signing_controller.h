// Digital signatures: "Firma digitale (PAdES)…" signs the baked copy into a new file chosen by
// the user (the working copy is never signed in place; a visible signature goes where the
// user then drags its box on the shown page, or into the empty field clicked), and "Verifica firme
// digitali…" checks the signatures of the file as it was opened (the working copy is a normalized
// rewrite and would never verify). The identity's password goes from the question to the signer and
// nowhere else: it is never logged or shown.
#pragma once

#include "app/features/signing/signing_dialogs.h"
#include "app/shell/feature_controller.h"

// The commands of digital signing.
struct SigningActions {
  QAction *digital_sign = nullptr, *verify_signatures = nullptr;
};

class SigningController : public Controller<SigningActions, SigningDialogs> {
  Q_OBJECT
public:
  SigningController(DocumentHost& host, QObject* parent);

  void action_digital_sign();
  void action_verify_signatures();

  QList<MenuEntry> menu_entries() const override;

private:
  // Signs `baked` as `choice` says, visibly on `page` (0-based; -1 for none) in `box` (points
  // of the shown page; a box of no size is a click), asks where to save, writes and reports.
  // The password is wiped whatever happens.
  void sign_into(SigningDialogs::Signing& choice, const QByteArray& baked, int page,
                 const QRectF& box);
};
