/*
 * Collects what a digital signature needs and keeps the controls consistent with one another; the
 * signing itself is left to whoever opens the dialog. Two slots do the upkeep: update_ok() follows
 * the identity path, and update_choices() follows the signature field and the certification. Both
 * work out their result from the widgets' present state, so they can run at any time once the
 * constructor has built everything. The field and picture lists keep a fixed first item meaning
 * "none chosen", and the chosen_ methods rely on that position.
 */
#include "ui/dialogs/digital_sign_dialog.h"

#include "core/i18n/i18n.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

DigitalSignDialog::DigitalSignDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(::tr("Firma digitale"));
  // Set before the button can be clicked, since choose() calls it without checking that it holds a
  // function.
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
  // textChanged also fires for setText(), so a path put in by choose() updates OK in the same way
  // as a typed one.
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
  auto* field_row = new QFormLayout();
  field_ = new QComboBox(this);
  field_->setObjectName(QStringLiteral("field"));
  field_->addItem(::tr("Nuovo campo"));
  // Connected after the first item is added: that addition moves the index from -1 to 0, and the
  // signal would run update_choices() while certify_ and the widgets after it are not built yet.
  connect(field_, &QComboBox::currentIndexChanged, this, &DigitalSignDialog::update_choices);
  field_row->addRow(::tr("Campo firma:"), field_);
  picture_ = new QComboBox(this);
  picture_->setObjectName(QStringLiteral("picture"));
  picture_->addItem(::tr("Nessuna"));
  picture_->setEnabled(false);
  field_row->addRow(::tr("Firma autografa:"), picture_);
  level_ = new QComboBox(this);
  level_->setObjectName(QStringLiteral("level"));
  level_->addItem(::tr("PAdES B-B (solo la firma)"));
  level_->addItem(::tr("PAdES B-T (con marca temporale)"));
  level_->addItem(::tr("PAdES B-LT (con i dati per la verifica a lungo termine)"));
  level_->addItem(::tr("PAdES B-LTA (con marca temporale del documento)"));
  field_row->addRow(::tr("Livello:"), level_);
  layout->addLayout(field_row);
  certify_ = new QCheckBox(::tr("Certifica documento"), this);
  certify_->setObjectName(QStringLiteral("certify"));
  connect(certify_, &QCheckBox::toggled, this, &DigitalSignDialog::update_choices);
  layout->addWidget(certify_);
  certify_level_ = new QComboBox(this);
  certify_level_->setObjectName(QStringLiteral("certify_level"));
  certify_level_->addItem(::tr("Nessuna modifica"));
  certify_level_->addItem(::tr("Compilazione dei moduli e firme"));
  certify_level_->addItem(::tr("Compilazione, firme e commenti"));
  // Starts on the middle level, so ticking "certify" without touching this list gives
  // chosen_certification() == 2. It is set before the connection below for the same reason as the
  // field list's first item.
  certify_level_->setCurrentIndex(1);
  connect(certify_level_, &QComboBox::currentIndexChanged, this,
          &DigitalSignDialog::update_choices);
  layout->addWidget(certify_level_);
  certify_explained_ = new QLabel(this);
  certify_explained_->setObjectName(QStringLiteral("certify_explained"));
  certify_explained_->setWordWrap(true);
  layout->addWidget(certify_explained_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  layout->addWidget(buttons);
  // These calls come last because between them they use level_, ok_ and the certification widgets,
  // which must all exist by now.
  set_timestamps_available(false);
  update_ok();
  update_choices();
}

void DigitalSignDialog::set_empty_fields(const QStringList& names) {
  // Item 0, "Nuovo campo", stays; the rest are replaced. If an offered field was selected,
  // removing the items brings the selection back to item 0, so a name from the old list cannot
  // remain chosen.
  while (field_->count() > 1)
    field_->removeItem(1);
  for (const QString& name : names)
    field_->addItem(name, name);
  // Needed although the index signal is connected: adding names while item 0 stays selected
  // changes no index, yet field_ has to become enabled once it holds more than one item.
  update_choices();
}

void DigitalSignDialog::set_pictures(const QStringList& names) {
  // As with the fields, the first item is kept and a previous choice falls back to it. Calling
  // this again therefore replaces the names instead of adding to them.
  while (picture_->count() > 1)
    picture_->removeItem(1);
  for (const QString& name : names)
    picture_->addItem(name, name);
  picture_->setEnabled(!names.isEmpty());
}

QString DigitalSignDialog::chosen_picture() const {
  // The first item carries no data, so its position and not its translated text marks "none".
  return picture_->currentIndex() > 0 ? picture_->currentData().toString() : QString();
}

void DigitalSignDialog::set_timestamps_available(bool available) {
  // Without an authority only the signature alone can be made.
  for (int i = 1; i < level_->count(); ++i)
    if (auto* model = qobject_cast<QStandardItemModel*>(level_->model()))
      model->item(i)->setEnabled(available);
  // Disabling an item does not deselect it, so a timestamped level chosen earlier has to be moved
  // back to item 0 here.
  if (!available)
    level_->setCurrentIndex(0);
  level_->setToolTip(available ? QString()
                               : ::tr("Per la marca temporale imposta l'indirizzo di "
                                      "un'autorità (tsa_url)"));
}

QString DigitalSignDialog::chosen_field() const {
  return field_->currentIndex() > 0 ? field_->currentData().toString() : QString();
}

int DigitalSignDialog::chosen_certification() const {
  // The list counts from 0 and the levels from 1: item 2 gives level 3, while an unticked box
  // gives 0 whatever the list shows.
  return certify_->isChecked() ? certify_level_->currentIndex() + 1 : 0;
}

void DigitalSignDialog::update_choices() {
  // Disabling the box leaves its tick as it was, so the user's choice is back when "Nuovo campo"
  // is selected again.
  visible_->setEnabled(field_->currentIndex() == 0);
  field_->setEnabled(field_->count() > 1);
  certify_level_->setEnabled(certify_->isChecked());
  QString explained;
  switch (certify_level_->currentIndex()) {
  case 0:
    explained =
        ::tr("Dopo la firma il documento non potrà più essere cambiato né firmato da altri.");
    break;
  case 1:
    explained = ::tr("Dopo la firma si potranno ancora compilare i campi del modulo e aggiungere "
                     "altre firme; ogni altra modifica risulterà come tale.");
    break;
  default:
    explained = ::tr("Dopo la firma si potranno compilare i campi, aggiungere firme e commenti; "
                     "ogni altra modifica risulterà come tale.");
  }
  certify_explained_->setText(certify_->isChecked() ? explained : QString());
  certify_explained_->setVisible(certify_->isChecked());
}

QString DigitalSignDialog::p12_path() const { return path_box_->text().trimmed(); }

// An empty path, a folder and a missing file all fail isFile(). The test looks at the file system
// when the text changes, not at the file's contents or the password.
void DigitalSignDialog::update_ok() { ok_->setEnabled(QFileInfo(p12_path()).isFile()); }

void DigitalSignDialog::choose() {
  const QString path =
      choose_file(this, ::tr("Identità digitale"), ::tr("Certificati PKCS#12 (*.p12 *.pfx)"));
  // An empty answer means the choice was cancelled; a path already entered is kept.
  if (path.isEmpty())
    return;
  path_box_->setText(path);
}
