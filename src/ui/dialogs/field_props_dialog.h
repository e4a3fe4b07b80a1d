// "Proprietà del campo": the name and the properties of a new form field, by type. Texts
// are created in Italian and pass through tr. GUI thread.
#pragma once

#include <QDialog>
#include <QVariantMap>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

class FieldPropsDialog : public QDialog {
  Q_OBJECT
public:
  // `ft` is the field type ("text", "check", "radio", "choice", "button"; another type
  // shows only the rows of every type); `props` the record's other keys.
  FieldPropsDialog(const QString& ft, const QString& name, const QVariantMap& props,
                   QWidget* parent = nullptr);

  // What was entered (read after the dialog was accepted): the name trimmed ("Campo" when
  // empty), and a copy of the given properties with the keys of the rows shown replaced.
  // The entry widgets carry object names equal to their record keys ("name", "export",
  // "tooltip", "required", "readonly", "multiline", "password", "maxlen", "comb", "value",
  // "combo", "edit", "caption", "action", "align", "options", "size": the text's size in points
  // for text, choice and button, 0 for automatic).
  QString name() const;
  QVariantMap props() const;

private:
  QString ft_;
  QVariantMap given_;
  QLineEdit* name_ = nullptr;
  QLineEdit* export_ = nullptr;
  QLineEdit* tooltip_ = nullptr;
  QCheckBox* required_ = nullptr;
  QCheckBox* readonly_ = nullptr;
  QCheckBox* multiline_ = nullptr;
  QCheckBox* password_ = nullptr;
  QSpinBox* maxlen_ = nullptr;
  QCheckBox* comb_ = nullptr;
  QLineEdit* value_text_ = nullptr;
  QCheckBox* value_checked_ = nullptr;
  QCheckBox* combo_ = nullptr;
  QCheckBox* edit_ = nullptr;
  QLineEdit* caption_ = nullptr;
  QComboBox* action_ = nullptr;
  QComboBox* align_ = nullptr;
  QDoubleSpinBox* size_ = nullptr;
  QPlainTextEdit* options_ = nullptr;
};
