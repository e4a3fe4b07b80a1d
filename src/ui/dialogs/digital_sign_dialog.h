// "Firma digitale": the identity file (.p12/.pfx), its password, the optional reason and
// location, and whether the signature is drawn on the page shown. Texts are created in
// Italian and pass through tr. GUI thread. The password lives only in the hidden entry; the
// dialog never logs or shows it.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

class DigitalSignDialog : public QDialog {
  Q_OBJECT
public:
  explicit DigitalSignDialog(QWidget* parent = nullptr);

  // The identity file chosen with "Scegli…" or typed (or pasted) into its field, trimmed; ""
  // until there is one. OK is enabled only while it names an existing file, so that the other
  // entries are never lost to a missing identity.
  QString p12_path() const;
  // The entries (object names "pwd", "reason", "location", "visible", "p12_path", "choose").
  QLineEdit* pwd() const { return pwd_; }
  QLineEdit* reason() const { return reason_; }
  QLineEdit* location() const { return location_; }
  QCheckBox* visible() const { return visible_; }

  // How "Scegli…" asks for the file (title, filter) → path or "". The platform file dialog
  // by default; tests replace it.
  std::function<QString(QWidget*, const QString& title, const QString& filter)> choose_file;

private:
  void choose();
  void update_ok();

  QPushButton* ok_ = nullptr;
  QLineEdit* path_box_;
  QPushButton* choose_button_;
  QLineEdit* pwd_;
  QLineEdit* reason_;
  QLineEdit* location_;
  QCheckBox* visible_;
};
