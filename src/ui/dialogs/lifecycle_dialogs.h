// ui/dialogs/ holds the dialogs: the questions of the document lifecycle (this header), the
// signature dialog with its drawing pad and typed signatures, and the tools' option dialogs.
//
// The small modal dialogs of the document lifecycle: the password prompt and the options of
// "Esporta pagine come immagini…". Texts are created in Italian and pass through tr.
#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QComboBox;

// "PDF protetto": asks for the password of the named file (name without folder).
class AskPasswordDialog : public QDialog {
  Q_OBJECT
public:
  explicit AskPasswordDialog(const QString& filename, QWidget* parent = nullptr);
  // The typed password, possibly empty.
  QString password() const;
  QLineEdit* field() const { return edit_; }
  // Shows (or hides) "Password errata" above the field: the last password did not open it.
  void set_wrong(bool wrong);
  QLabel* wrong_label() const { return wrong_; }

private:
  QLineEdit* edit_;
  QLabel* wrong_;
};

// "Esporta pagine come immagini": format (PNG/JPEG) and resolution (96/150/300 DPI).
class ImageExportDialog : public QDialog {
  Q_OBJECT
public:
  explicit ImageExportDialog(QWidget* parent = nullptr);
  // "PNG" or "JPEG".
  QString fmt() const;
  // The integer at the start of the chosen resolution text.
  int dpi() const;
  QComboBox* format_combo() const { return fmt_; }
  QComboBox* dpi_combo() const { return dpi_; }

private:
  QComboBox* fmt_;
  QComboBox* dpi_;
};

// A read-only text with a Close button (the licence agreement).
class TextInfoDialog : public QDialog {
  Q_OBJECT
public:
  TextInfoDialog(const QString& title, const QString& text, QSize size, QWidget* parent = nullptr);
};

// The licence agreement, the project's own licence: "LICENSE.txt" from the resource folder
// (compiled in), else the application's folder, read as UTF-8; "Contratto di licenza non
// disponibile." when neither exists.
QString eula_text();
// The same search over the given paths, in order.
QString eula_text(const QStringList& candidates);
