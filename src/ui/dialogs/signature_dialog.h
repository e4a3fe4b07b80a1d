// The "Firme" dialog: the signature library on the left, on the right a pad to draw a new
// signature and a tab to type one in a script font. Accepting hands back one PNG.
//
// GUI thread. Use:
//   SignatureDialog dlg(parent);
//   if (dlg.exec() == QDialog::Accepted && !dlg.selected_bytes.isEmpty()) …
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
  QString selected_name;
  QByteArray selected_bytes;

  // The typed name made a file name: path separators (and on Windows : * ? " < > |)
  // become "_".
  static QString file_name_for(const QString& typed);

  // The trimmed `name` drawn antialiased in `family` at 150 pixels in `ink`, on a
  // transparent image with a margin of 40 pixels round the text's bounding rectangle, as
  // PNG; empty for an empty name. A family that is not installed is drawn in the one Qt
  // substitutes for it.
  static QByteArray _typed_png(const QString& name, const QString& family, const QColor& ink);

signals:
  // Emitted just before the dialog accepts.
  void signatureChosen(const QString& name, const QByteArray& png);

private:
  void _refresh_list(const QString& select = {});
  void _save_drawn();
  void _import_png();
  void _update_preview();
  QByteArray _current_typed_png() const;
  void _save_typed();
  void _delete_selected();
  void _use_selected();
  void _choose(const QString& name, const QByteArray& png);

  QListWidget* _list = nullptr;
  QTabWidget* _tabs = nullptr;
  QWidget* _draw_tab = nullptr;
  QWidget* _type_tab = nullptr;
  DrawPad* _pad = nullptr;
  QLineEdit* _name = nullptr;
  QComboBox* _style = nullptr;
  QComboBox* _ink = nullptr;
  QLabel* _preview = nullptr;
  QPushButton* _use = nullptr;
};
