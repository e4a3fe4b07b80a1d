// The option dialogs of the file tools "Comprimi PDF…" and "Proteggi con password…". Texts
// are created in Italian and pass through tr. GUI thread.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;

// "Comprimi PDF": the compression level, "Equilibrata" chosen at first.
class CompressDialog : public QDialog {
  Q_OBJECT
  Q_PROPERTY(QString preset READ preset)
public:
  explicit CompressDialog(QWidget* parent = nullptr);
  // The chosen preset name (as in compress_presets()).
  QString preset() const;
  QListWidget* list() const { return list_; }

private:
  QListWidget* list_;
};

// "Proteggi con password": the password twice, the two permissions and, when a permission is
// taken away, the owner password twice (it lifts the restrictions again). OK accepts only a
// non-empty password typed the same way twice and, with restrictions, an owner password typed
// the same way twice that differs from it; otherwise the error line says why.
class ProtectDialog : public QDialog {
  Q_OBJECT
public:
  explicit ProtectDialog(QWidget* parent = nullptr);
  void accept() override;

  // What was chosen (read after the dialog was accepted). The entry widgets carry the object
  // names "password", "confirmation", "allow_print", "allow_copy", "owner_password",
  // "owner_confirmation" and "error".
  QString password() const;
  bool allow_print() const;
  bool allow_copy() const;
  // The owner password; empty when nothing is restricted (the password serves as both).
  QString owner_password() const;

private:
  bool restricted() const;
  // The owner rows are enabled while a permission is taken away.
  void update_owner_rows();

  QLineEdit* password_;
  QLineEdit* confirmation_;
  QCheckBox* allow_print_;
  QCheckBox* allow_copy_;
  QLineEdit* owner_;
  QLineEdit* owner_confirmation_;
  QLabel* owner_note_;
  QLabel* error_;
};
