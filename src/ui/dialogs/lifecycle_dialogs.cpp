#include "ui/dialogs/lifecycle_dialogs.h"

#include "core/i18n/i18n.h"
#include "core/platform/paths.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

AskPasswordDialog::AskPasswordDialog(const QString& filename, QWidget* parent) : QDialog(parent) {
  setWindowTitle(::tr("PDF protetto"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(::tr("Il file «{filename}» è protetto da password.")
                               .replace(QStringLiteral("{filename}"), filename),
                           this);
  label->setWordWrap(true);
  layout->addWidget(label);
  wrong_ = new QLabel(::tr("Password errata"), this);
  wrong_->setObjectName(QStringLiteral("wrong_password"));
  wrong_->setStyleSheet(QStringLiteral("font-weight: bold"));
  wrong_->setVisible(false);
  layout->addWidget(wrong_);
  edit_ = new QLineEdit(this);
  edit_->setEchoMode(QLineEdit::Password);
  edit_->setPlaceholderText(::tr("Password"));
  layout->addWidget(edit_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  edit_->setFocus();
}

QString AskPasswordDialog::password() const { return edit_->text(); }

void AskPasswordDialog::set_wrong(bool wrong) { wrong_->setVisible(wrong); }

ImageExportDialog::ImageExportDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(::tr("Esporta pagine come immagini"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(::tr("Formato:"), this));
  fmt_ = new QComboBox(this);
  fmt_->addItems({QStringLiteral("PNG"), QStringLiteral("JPEG")});
  fmt_->setCurrentIndex(0);
  layout->addWidget(fmt_);
  layout->addWidget(new QLabel(::tr("Risoluzione:"), this));
  dpi_ = new QComboBox(this);
  dpi_->addItems({::tr("96 DPI (schermo)"), ::tr("150 DPI (buona)"), ::tr("300 DPI (stampa)")});
  dpi_->setCurrentIndex(1);
  layout->addWidget(dpi_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // Wide enough for the title in the frame and for the longest choice in any language; the
  // layout alone would size the dialog to the buttons.
  const QFontMetrics metrics(font());
  int widest = metrics.horizontalAdvance(windowTitle()) + 120;
  for (int i = 0; i < dpi_->count(); ++i)
    widest = std::max(widest, metrics.horizontalAdvance(dpi_->itemText(i)) + 80);
  setMinimumWidth(std::max(widest, 380));
}

QString ImageExportDialog::fmt() const { return fmt_->currentText(); }

int ImageExportDialog::dpi() const {
  const QString text = dpi_->currentText();
  const qsizetype blank = text.indexOf(QLatin1Char(' '));
  return (blank < 0 ? text : text.left(blank)).toInt();
}

TextInfoDialog::TextInfoDialog(const QString& title, const QString& text, QSize size,
                               QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(title);
  resize(size);
  auto* layout = new QVBoxLayout(this);
  auto* view = new QPlainTextEdit(this);
  view->setReadOnly(true);
  view->setPlainText(text);
  layout->addWidget(view);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons->button(QDialogButtonBox::Close), &QPushButton::clicked, this, &QDialog::reject);
  layout->addWidget(buttons);
}

QString eula_text(const QStringList& candidates) {
  for (const QString& path : candidates) {
    QFile f(path);
    if (f.exists() && f.open(QIODevice::ReadOnly))
      return QString::fromUtf8(f.readAll());
  }
  return ::tr("Contratto di licenza non disponibile.");
}

QString eula_text() {
  return eula_text({
      QStringLiteral(":/LICENSE.txt"),
      QDir(app_dir()).filePath(QStringLiteral("LICENSE.txt")),
  });
}
