/*
 * Builds the password prompt, the image export options and a read-only text window, and supplies
 * two texts fit for such a window: the component licences and the licence agreement. Each
 * constructor lays out its widgets with the dialog as their parent, so they are deleted with it.
 * The buttons lead straight to accept or reject without checking the input, and the caller then
 * reads the answers through the accessors while the dialog object still exists. No password is
 * tried here; the caller does that and can report a failed try through set_wrong.
 */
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

AskPasswordDialog::AskPasswordDialog(const QString& filename, QWidget* parent) : QDialog(parent) {
  setWindowTitle(::tr("PDF protetto"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  // The name goes in after translation, so the lookup key is the same for every file and a
  // translation can put {filename} where its grammar needs it.
  auto* label = new QLabel(::tr("Il file «{filename}» è protetto da password.")
                               .replace(QStringLiteral("{filename}"), filename),
                           this);
  label->setWordWrap(true);
  layout->addWidget(label);
  wrong_ = new QLabel(::tr("Password errata"), this);
  wrong_->setObjectName(QStringLiteral("wrong_password"));
  wrong_->setStyleSheet(QStringLiteral("font-weight: bold"));
  // Already in the layout but hidden: it takes no room until set_wrong shows it.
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

// Returned exactly as typed, without trimming, because blanks can be part of a password.
QString AskPasswordDialog::password() const { return edit_->text(); }

void AskPasswordDialog::set_wrong(bool wrong) { wrong_->setVisible(wrong); }

ImageExportDialog::ImageExportDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(::tr("Esporta pagine come immagini"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(::tr("Formato:"), this));
  fmt_ = new QComboBox(this);
  // Not passed through tr, because fmt() hands the shown text back as the value.
  fmt_->addItems({QStringLiteral("PNG"), QStringLiteral("JPEG")});
  fmt_->setCurrentIndex(0);
  layout->addWidget(fmt_);
  layout->addWidget(new QLabel(::tr("Risoluzione:"), this));
  dpi_ = new QComboBox(this);
  // A translation must keep the number first with a blank after it, since dpi() reads the value
  // out of the shown text. Index 1, the 150 DPI entry, is the default.
  dpi_->addItems({::tr("96 DPI (schermo)"), ::tr("150 DPI (buona)"), ::tr("300 DPI (stampa)")});
  dpi_->setCurrentIndex(1);
  layout->addWidget(dpi_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

QString ImageExportDialog::fmt() const { return fmt_->currentText(); }

// Cuts the text at its first blank and converts what stands before it: "150 DPI (buona)" gives
// "150", then 150. Without a blank the whole text is converted. toInt answers 0 for anything that
// is not a number, so an entry starting with a word would give 0.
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
  // Set as plain text, so angle brackets or ampersands in a licence show as they are instead of
  // being read as markup.
  view->setPlainText(text);
  layout->addWidget(view);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons->button(QDialogButtonBox::Close), &QPushButton::clicked, this, &QDialog::reject);
  layout->addWidget(buttons);
}

// Joins translated sentences with fixed English blocks. Component names and licence identifiers
// stay outside tr, so changing an entry in the list leaves the translation keys untouched.
QString licenses_text() {
  // The components the build links or ships; keep this list in step with CMakeLists.txt
  // and tools/deps.txt.
  return ::tr("Morvena include i componenti open source elencati qui sotto. I testi completi "
              "delle loro licenze sono distribuiti con l'applicazione (quelli dei font nella "
              "cartella \"assets/fonts\", quelli di PDFium in \"assets/licenses/pdfium\").") +
         QStringLiteral(
             "\n\n"
             "Qt 6 — LGPL-3.0 (used as dynamic libraries, which the user may replace)\n"
             "PDFium — BSD-3-Clause and Apache-2.0, with its bundled libraries (FreeType, "
             "libjpeg-turbo, libpng, zlib, OpenJPEG, LittleCMS, libtiff, ICU, Abseil…), "
             "each under its own licence\n"
             "qpdf — Apache-2.0 (PDF object model; also the base of Morvena's own PDF "
             "drawing code and image-to-PDF converter)\n"
             "HarfBuzz — MIT (TrueType/OpenType table reader and font subsetting)\n"
             "libzip — BSD-3-Clause (project archives)\n"
             "zlib — zlib licence\n"
             "OpenSSL 3 — Apache-2.0 (digital signatures)\n"
             "Qt image format plugins — LGPL-3.0 (image codecs, with libwebp — BSD-3-Clause)\n"
             "\n") +
         ::tr("Riconoscimento testo (OCR)") +
         QStringLiteral(":\n"
                        "Tesseract OCR — Apache-2.0, with its Italian and English language "
                        "data (Apache-2.0)\n"
                        "Leptonica — BSD-2-Clause, with the image libraries it uses (libpng, "
                        "libjpeg, libtiff, libwebp, giflib, zlib)\n"
                        "\n") +
         ::tr("Font inclusi come alternative metricamente compatibili") +
         QStringLiteral(":\n"
                        "Liberation Sans, Liberation Serif, Liberation Mono — SIL OFL 1.1\n"
                        "Carlito — SIL OFL 1.1\n"
                        "Selawik — SIL OFL 1.1 (only where its file is installed)\n");
}

QString eula_text() {
  const QStringList candidates = {
      QStringLiteral(":/LICENSE.txt"),
      QDir(app_dir()).filePath(QStringLiteral("LICENSE.txt")),
  };
  // The first file that can be opened wins, so the compiled-in resource goes before the copy
  // beside the application. One that exists but does not open is passed over for the next.
  for (const QString& path : candidates) {
    QFile f(path);
    if (f.exists() && f.open(QIODevice::ReadOnly))
      return QString::fromUtf8(f.readAll());
  }
  // The caller gets text to show even when no candidate could be read.
  return ::tr("Contratto di licenza non disponibile.");
}
