// The questions of the document lifecycle, replaceable by tests: which file to open, its
// password, where to save the project or the export, and how to export pages as images.
#pragma once

#include "app/shell/file_questions.h"

#include <utility>

struct LifecycleDialogs : FileQuestions {
  // The system's dialogs.
  LifecycleDialogs();

  // Format ("PNG"/"JPEG") and resolution of "Esporta pagine come immagini…".
  std::function<std::optional<std::pair<QString, int>>(QWidget*)> image_options;
};
