// The questions of the file tools, replaceable by tests: the compression preset, the
// protection's password and permissions, the file to unlock and its password, and where to
// save the new file.
#pragma once

#include "app/shell/file_questions.h"

struct FileToolsDialogs : FileQuestions {
  // The system's dialogs.
  FileToolsDialogs();

  // "Comprimi PDF": the chosen preset name.
  std::function<std::optional<QString>(QWidget*)> compress;
  // "Proteggi con password": the confirmed password, the two permissions and the confirmed
  // owner password (empty when nothing is restricted).
  struct Protection {
    QString password;
    bool allow_print = true;
    bool allow_copy = true;
    QString owner_password;
  };
  std::function<std::optional<Protection>(QWidget*)> protect;
};
