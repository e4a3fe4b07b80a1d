// The questions of digital signing, replaceable by tests: the identity and its password, the
// reason and place, and where to save the signed copy.
#pragma once

#include "app/features/signing/verdict_lines.h"
#include "app/shell/file_questions.h"

#include <QImage>

struct SigningDialogs : FileQuestions {
  // The system's dialogs.
  SigningDialogs();

  // "Firma digitale": the identity file ("" when none was chosen), its password, the reason and
  // location (possibly empty) and whether the box is drawn on the page shown.
  struct Signing {
    QString p12_path;
    QString password;
    QString reason;
    QString location;
    bool visible = false;
  };
  std::function<std::optional<Signing>(QWidget*)> digital_sign;

  // "Firme digitali": the report's lines; its buttons call `show_signed(row)` and
  // `edit_anchors()`, which answers the lines verified anew (nothing when the list of anchors
  // did not change). Returns when the user closes it.
  std::function<void(QWidget*, const QList<VerdictLine>&,
                     const std::function<void(int)>& show_signed,
                     const std::function<std::optional<QList<VerdictLine>>()>& edit_anchors)>
      show_verification;
  // "Certificati attendibili": the edited list of anchor files, nothing on Cancel.
  std::function<std::optional<QStringList>(QWidget*, const QStringList&)> edit_trust_anchors;
  // The signed revision of `signer`'s signature, its pages drawn, shown read-only.
  std::function<void(QWidget*, const QString& signer, const QList<QImage>& pages)>
      show_signed_revision;
  // Signing a document changed since it was opened rewrites it: the signatures `names` would
  // no longer verify. True to go on.
  std::function<bool(QWidget*, const QStringList& names)> confirm_breaking_signatures;
};
