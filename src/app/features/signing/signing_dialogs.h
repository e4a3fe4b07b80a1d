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
  // location (possibly empty), whether the box is drawn on the page shown, the empty signature
  // field chosen among those offered ("" for a new one) and the certification level (0: none).
  struct Signing {
    QString p12_path;
    QString password;
    QString reason;
    QString location;
    bool visible = false;
    QString field;
    int certify = 0;
    QString picture; // a handwritten signature of the library ("" for none)
    int level = 0;   // 0 B-B, 1 B-T, 2 B-LT, 3 B-LTA
  };
  // The second argument: the document's empty signature fields, offered to be signed. The
  // library's handwritten signatures are offered, and the levels with a timestamp when the
  // settings name a timestamp authority.
  std::function<std::optional<Signing>(QWidget*, const QStringList& empty_fields)> digital_sign;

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
