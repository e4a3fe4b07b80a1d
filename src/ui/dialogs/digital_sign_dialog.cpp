#include "ui/dialogs/digital_sign_dialog.h"

#include "core/i18n/i18n.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

DigitalSignDialog::DigitalSignDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(::tr("Firma digitale"));
  choose_file = [](QWidget* parent, const QString& title, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
  };
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(
      ::tr("Firma crittografica con valore legale (PAdES).\nServe la tua identità digitale: un "
           "file .p12/.pfx del kit di\nfirma, SPID/CNS o certificato aziendale."),
      this));
  auto* form = new QFormLayout();
  auto* row = new QHBoxLayout();
  path_box_ = new QLineEdit(this);
  path_box_->setObjectName(QStringLiteral("p12_path"));
  connect(path_box_, &QLineEdit::textChanged, this, &DigitalSignDialog::update_ok);
  choose_button_ = new QPushButton(::tr("Scegli…"), this);
  choose_button_->setObjectName(QStringLiteral("choose"));
  connect(choose_button_, &QPushButton::clicked, this, &DigitalSignDialog::choose);
  row->addWidget(path_box_, 1);
  row->addWidget(choose_button_);
  form->addRow(::tr("Identità (.p12/.pfx):"), row);
  pwd_ = new QLineEdit(this);
  pwd_->setObjectName(QStringLiteral("pwd"));
  pwd_->setEchoMode(QLineEdit::Password);
  form->addRow(::tr("Password:"), pwd_);
  reason_ = new QLineEdit(this);
  reason_->setObjectName(QStringLiteral("reason"));
  form->addRow(::tr("Motivo (facolt.):"), reason_);
  location_ = new QLineEdit(this);
  location_->setObjectName(QStringLiteral("location"));
  form->addRow(::tr("Luogo (facolt.):"), location_);
  layout->addLayout(form);
  visible_ = new QCheckBox(::tr("Firma visibile sulla pagina corrente"), this);
  visible_->setObjectName(QStringLiteral("visible"));
  layout->addWidget(visible_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  layout->addWidget(buttons);
  update_ok();
}

QString DigitalSignDialog::p12_path() const { return path_box_->text().trimmed(); }

void DigitalSignDialog::update_ok() { ok_->setEnabled(QFileInfo(p12_path()).isFile()); }

void DigitalSignDialog::choose() {
  const QString path =
      choose_file(this, ::tr("Identità digitale"), ::tr("Certificati PKCS#12 (*.p12 *.pfx)"));
  if (path.isEmpty())
    return;
  path_box_->setText(path);
}
