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
    // Preset names are shown as they are (they are not in the translation catalogue).
    auto* item = new QListWidgetItem(p.name, list_);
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
  return item ? item->data(Qt::UserRole).toString() : QStringLiteral("Equilibrata");
}

ProtectDialog::ProtectDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(::tr("Proteggi con password"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout();
  pw = new QLineEdit(this);
  pw->setEchoMode(QLineEdit::Password);
  pw2 = new QLineEdit(this);
  pw2->setEchoMode(QLineEdit::Password);
  form->addRow(::tr("Password:"), pw);
  form->addRow(::tr("Conferma password:"), pw2);
  layout->addLayout(form);
  allow_print = new QCheckBox(::tr("Consenti stampa"), this);
  allow_print->setChecked(true);
  allow_copy = new QCheckBox(::tr("Consenti copia del testo"), this);
  allow_copy->setChecked(true);
  layout->addWidget(allow_print);
  layout->addWidget(allow_copy);
  error = new QLabel(this);
  error->setStyleSheet(QStringLiteral("color: #e5484d;"));
  layout->addWidget(error);
  layout->addWidget(ok_cancel(this));
}

void ProtectDialog::accept() {
  if (pw->text().isEmpty()) {
    error->setText(::tr("Inserisci una password."));
    return;
  }
  if (pw->text() != pw2->text()) {
    error->setText(::tr("Le password non coincidono."));
    return;
  }
  QDialog::accept();
}
