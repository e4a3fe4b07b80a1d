/*
 * Runs the dialog in which a signature is picked from the library, drawn, typed or imported. The
 * list is a view of the library: after each save, import or deletion it is rebuilt from
 * list_signatures() instead of being patched. The pad and the typing tab both deliver PNG bytes,
 * and empty bytes are taken to mean that there is nothing to save. OK leads to use_selected, which
 * prefers the selected entry to the work on the open tab, and ends in choose, where the result is
 * stored, announced and the dialog accepted.
 */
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

// The name of a signature the user did not name, in the interface language (its file name).
QString default_name() { return ::tr("Firma"); }

// The text is an Italian translation key; callers pass it untranslated.
QPushButton* button(const char* text, QWidget* parent) {
  return new QPushButton(::tr(text), parent);
}

} // namespace

QByteArray SignatureDialog::typed_png(const QString& name, const QString& family,
                                      const QColor& ink) {
  return typed_signature_png(name, family, ink);
}

// Replaces characters one for one, so the length stays the same: "A/B" becomes "A_B". Nothing is
// trimmed here, which is why callers with typed names trim first.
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
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("signature_list"));
  // Only a bound for the icons: a signature keeps its proportions inside it.
  list_->setIconSize(QSize(140, 46));
  left->addWidget(list_, 1);
  QPushButton* del = button("Elimina firma", this);
  left->addWidget(del);
  columns->addLayout(left, 1);

  // Right: the two ways of making a new one, then OK and Cancel.
  auto* right = new QVBoxLayout;
  tabs_ = new QTabWidget(this);

  draw_tab_ = new QWidget(tabs_);
  auto* draw = new QVBoxLayout(draw_tab_);
  draw->addWidget(new QLabel(::tr("Disegna la firma col mouse:"), draw_tab_));
  pad_ = new DrawPad(draw_tab_);
  pad_->setObjectName(QStringLiteral("pad"));
  draw->addWidget(pad_, 0, Qt::AlignHCenter);
  auto* draw_row = new QHBoxLayout;
  QPushButton* clear = button("Pulisci", draw_tab_);
  QPushButton* save_drawn = button("Salva firma disegnata", draw_tab_);
  QPushButton* import = button("Importa PNG…", draw_tab_);
  draw_row->addWidget(clear);
  draw_row->addWidget(save_drawn);
  draw_row->addWidget(import);
  draw->addLayout(draw_row);
  tabs_->addTab(draw_tab_, ::tr("Disegna"));

  type_tab_ = new QWidget(tabs_);
  auto* type = new QVBoxLayout(type_tab_);
  type->addWidget(new QLabel(::tr("Scrivi il tuo nome:"), type_tab_));
  name_ = new QLineEdit(type_tab_);
  name_->setObjectName(QStringLiteral("name"));
  name_->setPlaceholderText(::tr("Es. Nora Valdi"));
  type->addWidget(name_);
  auto* style_row = new QHBoxLayout;
  style_row->addWidget(new QLabel(::tr("Stile:"), type_tab_));
  style_ = new QComboBox(type_tab_);
  style_->setObjectName(QStringLiteral("style"));
  // Each family name is shown in its own font as a sample. The item text must stay the bare family
  // name, because current_typed_png passes it on as the font family.
  for (const QString& family : available_script_fonts()) {
    style_->addItem(family);
    style_->setItemData(style_->count() - 1, QFont(family, 14), Qt::FontRole);
  }
  style_row->addWidget(style_, 1);
  style_row->addWidget(new QLabel(::tr("Colore:"), type_tab_));
  ink_ = new QComboBox(type_tab_);
  ink_->setObjectName(QStringLiteral("ink"));
  // The colour travels as the item's data, so the drawing does not depend on the translated name.
  for (const auto& [ink_name, color] : SIGNATURE_INKS())
    ink_->addItem(::tr(ink_name), color);
  style_row->addWidget(ink_);
  type->addLayout(style_row);
  preview_ = new QLabel(::tr("Anteprima"), type_tab_);
  preview_->setObjectName(QStringLiteral("preview"));
  preview_->setFixedSize(460, 130);
  preview_->setAlignment(Qt::AlignCenter);
  preview_->setStyleSheet(QStringLiteral("background: white; border-radius: 6px; color: #999;"));
  type->addWidget(preview_, 0, Qt::AlignHCenter);
  QPushButton* save_typed = button("Salva firma scritta", type_tab_);
  type->addWidget(save_typed);
  tabs_->addTab(type_tab_, ::tr("Scrivi a tastiera"));
  right->addWidget(tabs_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  use_ = buttons->button(QDialogButtonBox::Ok);
  use_->setText(::tr("Usa firma selezionata"));
  right->addWidget(buttons);
  columns->addLayout(right, 2);

  // Connected only after all the widgets exist. Adding the first item to a combo box changes its
  // current index, so an earlier connection would run update_preview while ink_ or preview_ is
  // still null.
  connect(clear, &QPushButton::clicked, pad_, &DrawPad::clear);
  connect(save_drawn, &QPushButton::clicked, this, &SignatureDialog::save_drawn);
  connect(import, &QPushButton::clicked, this, &SignatureDialog::import_png);
  connect(save_typed, &QPushButton::clicked, this, &SignatureDialog::save_typed);
  connect(del, &QPushButton::clicked, this, &SignatureDialog::delete_selected);
  connect(name_, &QLineEdit::textChanged, this, &SignatureDialog::update_preview);
  connect(style_, &QComboBox::currentIndexChanged, this, &SignatureDialog::update_preview);
  connect(ink_, &QComboBox::currentIndexChanged, this, &SignatureDialog::update_preview);
  connect(buttons, &QDialogButtonBox::accepted, this, &SignatureDialog::use_selected);
  connect(buttons, &QDialogButtonBox::rejected, this, &SignatureDialog::reject);

  refresh_list();
}

// Clearing the list also drops the selection, so an entry is selected afterwards only if its file
// name equals `select`; with the default empty argument a deletion or a drawn signature leaves no
// such choice. The label drops the last four characters ("Firma.png" shows as "Firma"), while the
// full file name is kept as item data for deleting and using the entry.
void SignatureDialog::refresh_list(const QString& select) {
  list_->clear();
  for (const QString& file : list_signatures()) {
    auto* item = new QListWidgetItem(file.left(file.size() - 4), list_);
    item->setData(Qt::UserRole, file);
    const QPixmap pix(signature_path(file));
    // An entry whose image cannot be loaded stays in the list without an icon, so it can still be
    // deleted.
    if (!pix.isNull())
      item->setIcon(QIcon(pix));
    if (file == select) {
      list_->setCurrentItem(item);
      item->setSelected(true);
    }
  }
}

void SignatureDialog::save_drawn() {
  const QByteArray png = pad_->to_png_bytes();
  if (png.isEmpty())
    return;
  // The pad is cleared only after the library call has returned; if that throws, the drawing is
  // still there for another try.
  add_signature(default_name(), png);
  pad_->clear();
  refresh_list();
}

void SignatureDialog::import_png() {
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
  // Takes what follows the last slash and then the last backslash, so both kinds of path work:
  // "C:\a\b.png" gives "b.png".
  const QString name = path.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
  add_signature(file_name_for(name), bytes);
  refresh_list();
}

QByteArray SignatureDialog::current_typed_png() const {
  return typed_png(name_->text(), style_->currentText(), ink_->currentData().value<QColor>());
}

void SignatureDialog::update_preview() {
  const QByteArray png = current_typed_png();
  QPixmap pix;
  // An empty name gives empty bytes, so clearing the field brings the placeholder text back.
  if (png.isEmpty() || !pix.loadFromData(png, "PNG")) {
    preview_->setPixmap(QPixmap());
    preview_->setText(::tr("Anteprima"));
    return;
  }
  // Fits the image into 440 by 110, which leaves at least 10 pixels on each side of the 460 by 130
  // label. Only the preview is scaled; the saved PNG keeps its full size.
  preview_->setPixmap(pix.scaled(440, 110, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void SignatureDialog::save_typed() {
  const QByteArray png = current_typed_png();
  if (png.isEmpty())
    return;
  // add_signature answers the name it stored under, and that one is selected, since it need not
  // equal the typed text.
  const QString used = add_signature(file_name_for(name_->text().trimmed()), png);
  refresh_list(used);
}

void SignatureDialog::delete_selected() {
  const QList<QListWidgetItem*> sel = list_->selectedItems();
  if (sel.isEmpty())
    return;
  delete_signature(sel.first()->data(Qt::UserRole).toString());
  refresh_list();
}

// Decides in a fixed order: a selected library entry first, otherwise the tab in front. An entry
// that cannot be read is logged and still accepted with empty bytes, so callers have to test
// selected_bytes() as well as the dialog's result.
void SignatureDialog::use_selected() {
  const QList<QListWidgetItem*> sel = list_->selectedItems();
  if (!sel.isEmpty()) {
    // A library entry wins over a fresh drawing or name, which stay unsaved.
    const QString file = sel.first()->data(Qt::UserRole).toString();
    QFile f(signature_path(file));
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly))
      bytes = f.readAll();
    else
      warn(QStringLiteral("firma %1 illeggibile: %2").arg(file, f.errorString()));
    choose(file, bytes);
    return;
  }
  QByteArray png;
  QString name = default_name();
  if (tabs_->currentWidget() == type_tab_) {
    png = current_typed_png();
    if (!name_->text().trimmed().isEmpty())
      name = name_->text().trimmed();
  } else {
    png = pad_->to_png_bytes();
  }
  if (png.isEmpty())
    return; // nothing to use: the dialog stays open
  // A new signature enters the library before it is chosen, so the name handed out is that of a
  // library entry.
  choose(add_signature(file_name_for(name), png), png);
}

// The members are set before the signal, so a connected slot can already read them through the
// accessors, and accept() comes last because it ends exec().
void SignatureDialog::choose(const QString& name, const QByteArray& png) {
  selected_name_ = name;
  selected_bytes_ = png;
  emit signatureChosen(name, png);
  accept();
}
