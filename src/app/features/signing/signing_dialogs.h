// The questions of digital signing, replaceable by tests: the identity and its password, the
// reason and place, and where to save the signed copy.
#pragma once

#include "app/shell/file_questions.h"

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
};
