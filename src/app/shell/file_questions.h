// The file questions most features ask (which file to open, where to save, the password of a
// protected file, which folder), as replaceable functions: a feature's own question seam
// derives from this one, so that tests answer one feature's questions without a dialog and
// without touching the others. Each answers an empty string, an empty list or nothing when the
// user cancels. GUI thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

struct FileQuestions {
  // The system's dialogs.
  FileQuestions();

  std::function<QString(QWidget*, const QString& title, const QString& dir, const QString& filter)>
      open_file;
  std::function<QStringList(QWidget*, const QString& title, const QString& filter)> open_files;
  std::function<QString(QWidget*, const QString& title, const QString& proposal,
                        const QString& filter)>
      save_file;
  // The password of `filename`; `wrong` says that the one given last did not open it.
  std::function<std::optional<QString>(QWidget*, const QString& filename, bool wrong)> password;
  std::function<QString(QWidget*, const QString& title)> folder;
};

// The filter of the save and open questions for PDF files.
inline constexpr const char* PDF_FILTER = "Documenti PDF (*.pdf)";
// The pictures that go into a document (as pages or into a page).
inline constexpr const char* IMAGE_FILTER = "Immagini (*.png *.jpg *.jpeg *.bmp *.gif *.webp)";

// `name` in the folder of `work` (the project or the PDF the work came from), so that a save
// question opens beside the document rather than in the program's working folder; `name` alone
// when `work` is empty.
QString beside(const QString& work, const QString& name);
