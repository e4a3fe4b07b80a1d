// The questions of digital signing, replaceable by tests: the identity and its password, the
// reason and place, and where to save the signed copy.
#pragma once

#include "app/shell/file_questions.h"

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
};
