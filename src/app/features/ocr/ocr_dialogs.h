// The question of the text recognition, replaceable by tests: the Tesseract language string
// ("ita+eng", …), or nothing when the user cancels.
#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

struct OcrDialogs {
  // The system's dialog.
  OcrDialogs();

  std::function<std::optional<QString>(QWidget*)> ocr_languages;
};
