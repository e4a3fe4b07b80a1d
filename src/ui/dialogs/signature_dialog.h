// The "Firme" dialog: the signature library on the left, on the right a pad to draw a new
// signature and a tab to type one in a script font. Accepting hands back one PNG.
//
// GUI thread. Use:
//   SignatureDialog dlg(parent);
//   if (dlg.exec() == QDialog::Accepted && !dlg.selected_bytes().isEmpty()) …
// or connect signatureChosen. The chosen signature is always also a library entry.
// Failures to write the library propagate as MorvenaError out of the button's slot.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QDialog>
#include <QString>

class DrawPad;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

class SignatureDialog : public QDialog {
  Q_OBJECT
public:
  explicit SignatureDialog(QWidget* parent = nullptr);

  // The library file name and PNG bytes of the chosen signature; empty until accepted.
  const QString& selected_name() const { return selected_name_; }
  const QByteArray& selected_bytes() const { return selected_bytes_; }

  // The typed name made a file name: path separators (and on Windows : * ? " < > |)
  // become "_".
  static QString file_name_for(const QString& typed);

  // The trimmed `name` drawn antialiased in `family` at 150 pixels in `ink`, on a
  // transparent image with a margin of 40 pixels round the text's bounding rectangle, as
  // PNG; empty for an empty name. A family that is not installed is drawn in the one Qt
  // substitutes for it.
  static QByteArray typed_png(const QString& name, const QString& family, const QColor& ink);

signals:
  // Emitted just before the dialog accepts.
  void signatureChosen(const QString& name, const QByteArray& png);

private:
  void refresh_list(const QString& select = {});
  void save_drawn();
  void import_png();
  void update_preview();
  QByteArray current_typed_png() const;
  void save_typed();
  void delete_selected();
  void use_selected();
  void choose(const QString& name, const QByteArray& png);

  QString selected_name_;
  QByteArray selected_bytes_;
  QListWidget* list_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QWidget* draw_tab_ = nullptr;
  QWidget* type_tab_ = nullptr;
  DrawPad* pad_ = nullptr;
  QLineEdit* name_ = nullptr;
  QComboBox* style_ = nullptr;
  QComboBox* ink_ = nullptr;
  QLabel* preview_ = nullptr;
  QPushButton* use_ = nullptr;
};
