/*
 * Builds the two option dialogs of the file tools and hands back the user's choice through
 * getters; no document is touched here. Each constructor stacks its widgets from top to bottom and
 * ends with the shared button box, whose OK reaches the virtual accept(). The compression dialog
 * closes on it at once, while the protection dialog overrides it and closes only when its checks
 * pass. There the two permission boxes steer everything else: restricted() decides which rows are
 * enabled, which checks run and whether an owner password is handed out.
 */
#include "ui/dialogs/tool_dialogs.h"

#include "core/i18n/i18n.h"
#include "core/tools/pdf_tools.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace {
// The box belongs to `dlg`, and the caller still has to place it in a layout. QDialog::accept is
// virtual, so connecting to it here also reaches an override such as ProtectDialog::accept().
QDialogButtonBox* ok_cancel(QDialog* dlg) {
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg);
  QObject::connect(box, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
  return box;
}
} // namespace

CompressDialog::CompressDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(::tr("Comprimi PDF"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(::tr("Livello di compressione:"), this));
  list_ = new QListWidget(this);
  for (const CompressPreset& p : compress_presets()) {
    // Shown in the interface language; the Italian name stays the preset's identity (the
    // command line and the tools take it).
    auto* item = new QListWidgetItem(::tr(p.name), list_);
    // preset() reads this role back and not the visible text, which changes with the language.
    item->setData(Qt::UserRole, p.name);
    if (p.name == QLatin1String("Equilibrata"))
      list_->setCurrentItem(item);
  }
  layout->addWidget(list_);
  layout->addWidget(new QLabel(
      ::tr("Le immagini vengono ricampionate e ricompresse;\nil testo resta sempre nitido."),
      this));
  layout->addWidget(ok_cancel(this));
}

QString CompressDialog::preset() const {
  const QListWidgetItem* item = list_->currentItem();
  // The list has no current item when no preset bore the default's name and nothing was picked
  // since; the default's name is then the answer.
  return item ? item->data(Qt::UserRole).toString() : QStringLiteral("Equilibrata");
}

ProtectDialog::ProtectDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(::tr("Proteggi con password"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout();
  password_ = new QLineEdit(this);
  password_->setEchoMode(QLineEdit::Password);
  confirmation_ = new QLineEdit(this);
  confirmation_->setEchoMode(QLineEdit::Password);
  form->addRow(::tr("Password:"), password_);
  form->addRow(::tr("Conferma password:"), confirmation_);
  layout->addLayout(form);
  allow_print_ = new QCheckBox(::tr("Consenti stampa"), this);
  allow_print_->setChecked(true);
  allow_copy_ = new QCheckBox(::tr("Consenti copia del testo"), this);
  allow_copy_->setChecked(true);
  layout->addWidget(allow_print_);
  layout->addWidget(allow_copy_);
  // The owner password lifts the restrictions again; it is asked for only when there are
  // restrictions to lift, so a plain protection stays one password.
  auto* owner_form = new QFormLayout();
  owner_ = new QLineEdit(this);
  owner_->setEchoMode(QLineEdit::Password);
  owner_confirmation_ = new QLineEdit(this);
  owner_confirmation_->setEchoMode(QLineEdit::Password);
  owner_form->addRow(::tr("Password del proprietario:"), owner_);
  owner_form->addRow(::tr("Conferma password del proprietario:"), owner_confirmation_);
  layout->addLayout(owner_form);
  owner_note_ = new QLabel(
      ::tr("Le restrizioni si tolgono con la password del proprietario, diversa da quella che "
           "apre il file."),
      this);
  owner_note_->setWordWrap(true);
  layout->addWidget(owner_note_);
  error_ = new QLabel(this);
  error_->setStyleSheet(QStringLiteral("color: #e5484d;"));
  layout->addWidget(error_);
  layout->addWidget(ok_cancel(this));
  password_->setObjectName(QStringLiteral("password"));
  confirmation_->setObjectName(QStringLiteral("confirmation"));
  allow_print_->setObjectName(QStringLiteral("allow_print"));
  allow_copy_->setObjectName(QStringLiteral("allow_copy"));
  owner_->setObjectName(QStringLiteral("owner_password"));
  owner_confirmation_->setObjectName(QStringLiteral("owner_confirmation"));
  error_->setObjectName(QStringLiteral("error"));
  connect(allow_print_, &QCheckBox::toggled, this, &ProtectDialog::update_owner_rows);
  connect(allow_copy_, &QCheckBox::toggled, this, &ProtectDialog::update_owner_rows);
  // The boxes were ticked before their signals were connected, so nothing has set the owner rows
  // yet; this call disables them at the start.
  update_owner_rows();
}

QString ProtectDialog::password() const { return password_->text(); }
bool ProtectDialog::allow_print() const { return allow_print_->isChecked(); }
bool ProtectDialog::allow_copy() const { return allow_copy_->isChecked(); }
// One cleared box is enough: printing allowed and copying forbidden already needs an owner
// password.
bool ProtectDialog::restricted() const { return !allow_print() || !allow_copy(); }
// Text typed in the owner field stays there when both boxes are ticked again, so the test keeps
// that leftover from being handed out.
QString ProtectDialog::owner_password() const { return restricted() ? owner_->text() : QString(); }

void ProtectDialog::update_owner_rows() {
  const bool on = restricted();
  owner_->setEnabled(on);
  owner_confirmation_->setEnabled(on);
  owner_note_->setEnabled(on);
}

// The checks run in order, and the first to fail sets the error line and returns without reaching
// QDialog::accept(), so the dialog stays open with its fields as typed.
void ProtectDialog::accept() {
  if (password_->text().isEmpty()) {
    error_->setText(::tr("Inserisci una password."));
    return;
  }
  if (password_->text() != confirmation_->text()) {
    error_->setText(::tr("Le password non coincidono."));
    return;
  }
  // NFKC folds compatible forms together: a full-width "A" becomes the plain letter. Two passwords
  // that differ as typed can therefore be one and the same after preparation, which is why the
  // owner check compares prepared texts.
  const auto prepared = [](const QString& text) {
    return text.normalized(QString::NormalizationForm_KC);
  };
  if (restricted()) {
    if (owner_->text().isEmpty()) {
      error_->setText(::tr("Le restrizioni richiedono una password del proprietario."));
      owner_->setFocus();
      return;
    }
    if (owner_->text() != owner_confirmation_->text()) {
      error_->setText(::tr("Le password del proprietario non coincidono."));
      return;
    }
    if (prepared(owner_->text()) == prepared(password_->text())) {
      error_->setText(
          ::tr("La password del proprietario deve essere diversa da quella che apre il file."));
      return;
    }
  }
  // AES-256 keeps 127 bytes of the (NFKC-prepared) password: a longer one opens nowhere.
  if (prepared(password_->text()).toUtf8().size() > 127 ||
      prepared(owner_password()).toUtf8().size() > 127) {
    // The limit counts UTF-8 bytes, not characters: 63 times "è" is 126 bytes and passes, 64 times
    // is 128 and is refused. Without restrictions owner_password() is empty and cannot fail here.
    error_->setText(::tr("La password è troppo lunga (al massimo 127 byte)."));
    return;
  }
  QDialog::accept();
}
