// "Firma digitale": the identity file (.p12/.pfx), its password, the optional reason and
// location, whether the signature is drawn on the page shown, which of the document's empty
// signature fields takes it, and whether it certifies the document (with one of three
// levels, each explained in plain words). Texts are created in
// Italian and pass through tr. GUI thread. The password lives only in the hidden entry; the
// dialog never logs or shows it.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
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
  // "field": "Nuovo campo" first, then the empty fields offered; "certify" and its level
  // "certify_level" (items 0, 1, 2 for the levels 1, 2, 3).
  QComboBox* field() const { return field_; }
  QCheckBox* certify() const { return certify_; }
  QComboBox* certify_level() const { return certify_level_; }

  // Offers the document's empty signature fields (their full names); an offered field keeps
  // its own box, so "visible" does not apply while one is chosen.
  void set_empty_fields(const QStringList& names);
  // The chosen empty field, "" for a new one.
  QString chosen_field() const;
  // 0 when the signature does not certify, else the chosen level 1…3.
  int chosen_certification() const;
  // "picture": "Nessuna" first, then the handwritten signatures of the library offered; the
  // chosen one is drawn beside the text of a visible signature.
  QComboBox* picture() const { return picture_; }
  void set_pictures(const QStringList& names);
  QString chosen_picture() const; // "" for none
  // "level": B-B, B-T, B-LT, B-LTA (items 0…3); those with a timestamp only when a timestamp
  // authority is configured.
  QComboBox* level() const { return level_; }
  void set_timestamps_available(bool available);

  // How "Scegli…" asks for the file (title, filter) → path or "". The platform file dialog
  // by default; tests replace it.
  std::function<QString(QWidget*, const QString& title, const QString& filter)> choose_file;

private:
  void choose();
  void update_ok();
  void update_choices();

  QPushButton* ok_ = nullptr;
  QLineEdit* path_box_;
  QPushButton* choose_button_;
  QLineEdit* pwd_;
  QLineEdit* reason_;
  QLineEdit* location_;
  QCheckBox* visible_;
  QComboBox* field_;
  QCheckBox* certify_;
  QComboBox* certify_level_;
  QLabel* certify_explained_;
  QComboBox* picture_;
  QComboBox* level_;
};
