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

  // The chosen identity file; "" until one is chosen.
  const QString& p12_path() const { return p12_path_; }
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

  QString p12_path_;
  QLineEdit* path_box_;
  QPushButton* choose_button_;
  QLineEdit* pwd_;
  QLineEdit* reason_;
  QLineEdit* location_;
  QCheckBox* visible_;
};
