// The questions of the page commands, replaceable by tests: the files to insert, where to
// write extracted pages and split parts, and the page to split before.
#pragma once

#include "app/shell/file_questions.h"

struct PagesDialogs : FileQuestions {
  // The system's dialogs.
  PagesDialogs();

  // A whole number between `min` and `max`, proposing `value`; nothing when cancelled.
  std::function<std::optional<int>(QWidget*, const QString& title, const QString& label, int value,
                                   int min, int max)>
      integer;
};
