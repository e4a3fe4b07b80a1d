/*
 * Fills each question with a modal Qt or application dialog that runs when the function is called,
 * not at construction, so a caller can replace any of them beforehand.
 */
#include "app/shell/file_questions.h"

#include "ui/dialogs/lifecycle_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

FileQuestions::FileQuestions() {
  open_file = [](QWidget* parent, const QString& title, const QString& dir, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, title, dir, filter);
  };
  open_files = [](QWidget* parent, const QString& title, const QString& filter) {
    return QFileDialog::getOpenFileNames(parent, title, QString(), filter);
  };
  save_file = [](QWidget* parent, const QString& title, const QString& proposal,
                 const QString& filter) {
    return QFileDialog::getSaveFileName(parent, title, proposal, filter);
  };
  // Nothing means cancelled, while an accepted empty password comes back as an empty string.
  password = [](QWidget* parent, const QString& filename, bool wrong) -> std::optional<QString> {
    AskPasswordDialog dlg(filename, parent);
    dlg.set_wrong(wrong);
    if (dlg.exec() != QDialog::Accepted)
      return std::nullopt;
    return dlg.password();
  };
  folder = [](QWidget* parent, const QString& title) {
    return QFileDialog::getExistingDirectory(parent, title);
  };
}

// With work "/docs/a.pdf" and name "b.pdf" the result is "/docs/b.pdf"; an absolute name is
// returned unchanged.
QString beside(const QString& work, const QString& name) {
  return work.isEmpty() ? name : QFileInfo(work).dir().filePath(name);
}
