#include "ui/dialogs/signature_dialog.h"

#include "core/i18n/i18n.h"
#include "core/platform/log.h"
#include "core/project/signature_library.h"
#include "ui/dialogs/draw_pad.h"
#include "ui/dialogs/typed_signature.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kDefaultName = QStringLiteral("Firma");

QPushButton* button(const char* text, QWidget* parent) {
  return new QPushButton(::tr(text), parent);
}

} // namespace

QByteArray SignatureDialog::_typed_png(const QString& name, const QString& family,
                                       const QColor& ink) {
  return typed_signature_png(name, family, ink);
}

QString SignatureDialog::file_name_for(const QString& typed) {
  QString out = typed;
#ifdef Q_OS_WIN
  static const QString bad = QStringLiteral("/\\:*?\"<>|");
#else
  static const QString bad = QStringLiteral("/");
#endif
  for (QChar& c : out)
    if (bad.contains(c))
      c = QLatin1Char('_');
  return out;
}

SignatureDialog::SignatureDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(::tr("Firme"));
  auto* columns = new QHBoxLayout(this);

  // Left: the library.
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(::tr("Firme salvate:"), this));
  _list = new QListWidget(this);
  _list->setObjectName(QStringLiteral("lista_firme"));
  _list->setIconSize(QSize(140, 46));
  left->addWidget(_list, 1);
  QPushButton* del = button("Elimina firma", this);
  left->addWidget(del);
  columns->addLayout(left, 1);

  // Right: the two ways of making a new one, then OK and Cancel.
  auto* right = new QVBoxLayout;
  _tabs = new QTabWidget(this);

  _draw_tab = new QWidget(_tabs);
  auto* draw = new QVBoxLayout(_draw_tab);
  draw->addWidget(new QLabel(::tr("Disegna la firma col mouse:"), _draw_tab));
  _pad = new DrawPad(_draw_tab);
  _pad->setObjectName(QStringLiteral("pad"));
  draw->addWidget(_pad, 0, Qt::AlignHCenter);
  auto* draw_row = new QHBoxLayout;
  QPushButton* clear = button("Pulisci", _draw_tab);
  QPushButton* save_drawn = button("Salva firma disegnata", _draw_tab);
  QPushButton* import = button("Importa PNG…", _draw_tab);
  draw_row->addWidget(clear);
  draw_row->addWidget(save_drawn);
  draw_row->addWidget(import);
  draw->addLayout(draw_row);
  _tabs->addTab(_draw_tab, ::tr("Disegna"));

  _type_tab = new QWidget(_tabs);
  auto* type = new QVBoxLayout(_type_tab);
  type->addWidget(new QLabel(::tr("Scrivi il tuo nome:"), _type_tab));
  _name = new QLineEdit(_type_tab);
  _name->setObjectName(QStringLiteral("nome"));
  _name->setPlaceholderText(::tr("Es. Nora Valdi"));
  type->addWidget(_name);
  auto* style_row = new QHBoxLayout;
  style_row->addWidget(new QLabel(::tr("Stile:"), _type_tab));
  _style = new QComboBox(_type_tab);
  _style->setObjectName(QStringLiteral("stile"));
  for (const QString& family : available_script_fonts()) {
    _style->addItem(family);
    _style->setItemData(_style->count() - 1, QFont(family, 14), Qt::FontRole);
  }
  style_row->addWidget(_style, 1);
  style_row->addWidget(new QLabel(::tr("Colore:"), _type_tab));
  _ink = new QComboBox(_type_tab);
  _ink->setObjectName(QStringLiteral("colore"));
  for (const auto& [ink_name, color] : SIGNATURE_INKS())
    _ink->addItem(::tr(ink_name), color);
  style_row->addWidget(_ink);
  type->addLayout(style_row);
  _preview = new QLabel(::tr("Anteprima"), _type_tab);
  _preview->setObjectName(QStringLiteral("anteprima"));
  _preview->setFixedSize(460, 130);
  _preview->setAlignment(Qt::AlignCenter);
  _preview->setStyleSheet(QStringLiteral("background: white; border-radius: 6px; color: #999;"));
  type->addWidget(_preview, 0, Qt::AlignHCenter);
  QPushButton* save_typed = button("Salva firma scritta", _type_tab);
  type->addWidget(save_typed);
  _tabs->addTab(_type_tab, ::tr("Scrivi a tastiera"));
  right->addWidget(_tabs);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  _use = buttons->button(QDialogButtonBox::Ok);
  _use->setText(::tr("Usa firma selezionata"));
  right->addWidget(buttons);
  columns->addLayout(right, 2);

  connect(clear, &QPushButton::clicked, _pad, &DrawPad::clear);
  connect(save_drawn, &QPushButton::clicked, this, &SignatureDialog::_save_drawn);
  connect(import, &QPushButton::clicked, this, &SignatureDialog::_import_png);
  connect(save_typed, &QPushButton::clicked, this, &SignatureDialog::_save_typed);
  connect(del, &QPushButton::clicked, this, &SignatureDialog::_delete_selected);
  connect(_name, &QLineEdit::textChanged, this, &SignatureDialog::_update_preview);
  connect(_style, &QComboBox::currentIndexChanged, this, &SignatureDialog::_update_preview);
  connect(_ink, &QComboBox::currentIndexChanged, this, &SignatureDialog::_update_preview);
  connect(buttons, &QDialogButtonBox::accepted, this, &SignatureDialog::_use_selected);
  connect(buttons, &QDialogButtonBox::rejected, this, &SignatureDialog::reject);

  _refresh_list();
}

void SignatureDialog::_refresh_list(const QString& select) {
  _list->clear();
  for (const QString& file : list_signatures()) {
    auto* item = new QListWidgetItem(file.left(file.size() - 4), _list);
    item->setData(Qt::UserRole, file);
    const QPixmap pix(signature_path(file));
    if (!pix.isNull())
      item->setIcon(QIcon(pix));
    if (file == select) {
      _list->setCurrentItem(item);
      item->setSelected(true);
    }
  }
}

void SignatureDialog::_save_drawn() {
  const QByteArray png = _pad->to_png_bytes();
  if (png.isEmpty())
    return;
  add_signature(kDefaultName, png);
  _pad->clear();
  _refresh_list();
}

void SignatureDialog::_import_png() {
  const QString path = QFileDialog::getOpenFileName(this, ::tr("Importa firma"), QString(),
                                                    ::tr("Immagini PNG (*.png)"));
  if (path.isEmpty())
    return;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    warn(QStringLiteral("firma non importata da %1: %2").arg(path, f.errorString()));
    return;
  }
  const QByteArray bytes = f.readAll();
  const QString name = path.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
  add_signature(file_name_for(name), bytes);
  _refresh_list();
}

QByteArray SignatureDialog::_current_typed_png() const {
  return _typed_png(_name->text(), _style->currentText(), _ink->currentData().value<QColor>());
}

void SignatureDialog::_update_preview() {
  const QByteArray png = _current_typed_png();
  QPixmap pix;
  if (png.isEmpty() || !pix.loadFromData(png, "PNG")) {
    _preview->setPixmap(QPixmap());
    _preview->setText(::tr("Anteprima"));
    return;
  }
  _preview->setPixmap(pix.scaled(440, 110, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void SignatureDialog::_save_typed() {
  const QByteArray png = _current_typed_png();
  if (png.isEmpty())
    return;
  const QString used = add_signature(file_name_for(_name->text().trimmed()), png);
  _refresh_list(used);
}

void SignatureDialog::_delete_selected() {
  const QList<QListWidgetItem*> sel = _list->selectedItems();
  if (sel.isEmpty())
    return;
  delete_signature(sel.first()->data(Qt::UserRole).toString());
  _refresh_list();
}

void SignatureDialog::_use_selected() {
  const QList<QListWidgetItem*> sel = _list->selectedItems();
  if (!sel.isEmpty()) {
    // A library entry wins over a fresh drawing or name, which stay unsaved.
    const QString file = sel.first()->data(Qt::UserRole).toString();
    QFile f(signature_path(file));
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly))
      bytes = f.readAll();
    else
      warn(QStringLiteral("firma %1 illeggibile: %2").arg(file, f.errorString()));
    _choose(file, bytes);
    return;
  }
  QByteArray png;
  QString name = kDefaultName;
  if (_tabs->currentWidget() == _type_tab) {
    png = _current_typed_png();
    if (!_name->text().trimmed().isEmpty())
      name = _name->text().trimmed();
  } else {
    png = _pad->to_png_bytes();
  }
  if (png.isEmpty())
    return; // nothing to use: the dialog stays open
  _choose(add_signature(file_name_for(name), png), png);
}

void SignatureDialog::_choose(const QString& name, const QByteArray& png) {
  selected_name = name;
  selected_bytes = png;
  emit signatureChosen(name, png);
  accept();
}
