// "Licenze open source": every component the program ships, each with the full text of its
// licence as installed in assets/ beside the programs. GUI thread.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QListWidget;
class QPlainTextEdit;

// One shipped component: its name, its licence in short and the installed files (relative
// to assets/; a folder stands for every text file under it) that hold the licence's text.
struct LicensedComponent {
  QString name;
  QString licence;
  QStringList files;
  // Shown only when at least one of its files is installed (a font some builds leave out).
  bool optional = false;
};

// The components of this build, in the dialog's order.
QList<LicensedComponent> licensed_components();

// The full licence text of a component: each of its installed files under a title line, in
// order (the files of a folder sorted by path); a line naming each file this build lacks.
// Reads below `assets_dir` (asset_path("") by default). Never throws.
QString component_licence_text(const LicensedComponent& component,
                               const QString& assets_dir = QString());

// The dialog: the introduction, the list of component names and, beside it, the chosen
// one's licence in short and in full (the first component at start).
class LicensesDialog : public QDialog {
  Q_OBJECT
public:
  explicit LicensesDialog(QWidget* parent = nullptr);
  QListWidget* component_list() const { return list_; }
  QPlainTextEdit* text_view() const { return text_; }

private:
  void show_component(int row);

  QList<LicensedComponent> components_;
  QListWidget* list_;
  QPlainTextEdit* text_;
};
