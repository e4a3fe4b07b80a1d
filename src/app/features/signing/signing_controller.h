// Digital signatures: "Firma digitale (PAdES)…" signs into a new file chosen by the user — the
// file as it was opened, with one revision appended, while the document is unchanged (its
// signatures stay intact); the baked copy otherwise, after saying which signatures that
// breaks. The user may choose one of its empty signature fields, certify the document and ask
// for a timestamp; a visible signature goes where the user then drags its box on the shown page,
// or into the empty field clicked. "Verifica firme digitali…" checks the signatures of the file
// as it was opened (the working copy is a normalized rewrite and would never verify), one line
// per signature, with the signed revision shown read-only and the user's trust anchors kept in
// the settings. The identity's password goes from the question to the signer and nowhere else:
// it is never logged or shown.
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
  // The verdicts on the document's bytes as opened, with the user's trust anchors (empty
  // without a source file). Throws what list_signatures throws (PasswordError when
  // `password` does not open a protected file).
  QVariantList verify_source(const QString& password);
  // Signs `input` (the bytes as opened, or the baked copy) as `choice` says, visibly on `page`
  // (0-based; -1 for none) in `box` (points of the shown page; a box of no size is a click),
  // asks where to save, writes and reports. The password is wiped whatever happens.
  void sign_into(SigningDialogs::Signing& choice, const QByteArray& input, int page,
                 const QRectF& box);
};
