/*
 * Shows the bundled open source components with the licence texts read from the assets folder. A
 * fixed table names each component and its files or folders; expand() turns those entries into
 * file paths and component_licence_text() joins their contents into one text. The dialog filters
 * the table once into components_, fills its list in the same order and loads a text when a row
 * becomes current. A text that cannot be found leads to a notice in the output instead of an
 * error.
 */
#include "ui/dialogs/licenses_dialog.h"

#include "core/i18n/i18n.h"
#include "core/platform/paths.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The text files that a component's entry stands for: the file itself, or every file under a
// folder, sorted by path so that the order does not depend on the file system.
QStringList expand(const QString& assets_dir, const QString& entry) {
  const QString path = QDir(assets_dir).filePath(entry);
  const QFileInfo info(path);
  // A path that does not exist is no folder either, so it comes back as a single path and the
  // caller finds out on opening it. An empty result thus means a folder without files.
  if (!info.isDir())
    return {path};
  QStringList files;
  QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext())
    files.append(it.next());
  std::sort(files.begin(), files.end());
  return files;
}

// A licence file's text: UTF-8, or Latin-1 for the older texts written in it (FreeType's, say,
// whose copyright sign would otherwise show as a replacement character).
QString decode_text(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString text = utf8(bytes);
  return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// One entry found is enough. The existence test is needed because expand() also returns the path
// of a missing file; the emptiness test comes first so that first() is not called on an empty
// folder's list.
bool any_installed(const QString& assets_dir, const LicensedComponent& c) {
  return std::any_of(c.files.cbegin(), c.files.cend(), [&](const QString& f) {
    const QStringList files = expand(assets_dir, f);
    return !files.isEmpty() && QFileInfo::exists(files.first());
  });
}

} // namespace

// The order here is the order in the dialog. Entries are relative to the assets folder and may
// name a folder, as PDFium's does, whose files are then all shown. A text shared by several
// components, such as Apache-2.0, is listed under each of them so that each one's text is complete
// by itself.
QList<LicensedComponent> licensed_components() {
  // Keep in step with cmake/Licenses.cmake and cmake/Fonts.cmake, which install the files.
  return {
      {QStringLiteral("Qt 6"),
       QStringLiteral("LGPL-3.0 (used as dynamic libraries, which the user may replace)"),
       {QStringLiteral("licenses/qt.txt"), QStringLiteral("licenses/LGPL-3.0.txt"),
        QStringLiteral("licenses/GPL-3.0.txt")}},
      {QStringLiteral("Qt image format plugins"),
       QStringLiteral("LGPL-3.0"),
       {QStringLiteral("licenses/qt-imageformats.txt"), QStringLiteral("licenses/LGPL-3.0.txt")}},
      {QStringLiteral("libwebp"),
       QStringLiteral("BSD-3-Clause"),
       {QStringLiteral("licenses/libwebp.txt")}},
      {QStringLiteral("PDFium"),
       QStringLiteral("BSD-3-Clause and Apache-2.0, with its bundled libraries under their own "
                      "licences"),
       {QStringLiteral("licenses/pdfium")}},
      {QStringLiteral("qpdf"),
       QStringLiteral("Apache-2.0"),
       {QStringLiteral("licenses/qpdf.txt"), QStringLiteral("licenses/Apache-2.0.txt")}},
      {QStringLiteral("HarfBuzz"),
       QStringLiteral("MIT"),
       {QStringLiteral("licenses/harfbuzz.txt")}},
      {QStringLiteral("ICU"),
       QStringLiteral("ICU licence (MIT style; Unicode data under the Unicode licence)"),
       {QStringLiteral("licenses/icu.txt")}},
      {QStringLiteral("fontconfig"),
       QStringLiteral("MIT style"),
       {QStringLiteral("licenses/fontconfig.txt")}},
      {QStringLiteral("FreeType"),
       QStringLiteral("FreeType License or GPL-2.0+"),
       {QStringLiteral("licenses/freetype.txt")}},
      {QStringLiteral("libglvnd"),
       QStringLiteral("MIT style (the OpenGL dispatch Qt's window system loads)"),
       {QStringLiteral("licenses/libglvnd.txt")}},
      {QStringLiteral("libzip"),
       QStringLiteral("BSD-3-Clause"),
       {QStringLiteral("licenses/libzip.txt")}},
      {QStringLiteral("OpenSSL 3"),
       QStringLiteral("Apache-2.0"),
       {QStringLiteral("licenses/openssl.txt"), QStringLiteral("licenses/Apache-2.0.txt")}},
      {QStringLiteral("zlib"), QStringLiteral("zlib"), {QStringLiteral("licenses/zlib.txt")}},
      {QStringLiteral("Tesseract OCR"),
       QStringLiteral("Apache-2.0"),
       {QStringLiteral("licenses/tesseract.txt"), QStringLiteral("licenses/Apache-2.0.txt")}},
      {QStringLiteral("Leptonica"),
       QStringLiteral("BSD-2-Clause"),
       {QStringLiteral("licenses/leptonica.txt")}},
      {QStringLiteral("Liberation Sans, Serif, Mono"),
       QStringLiteral("SIL OFL 1.1"),
       {QStringLiteral("fonts/LICENSE-Liberation.txt")}},
      {QStringLiteral("Carlito"),
       QStringLiteral("SIL OFL 1.1"),
       {QStringLiteral("fonts/LICENSE-Carlito.txt")}},
      {QStringLiteral("Selawik"),
       QStringLiteral("SIL OFL 1.1"),
       {QStringLiteral("fonts/LICENSE-Selawik.txt")},
       true},
  };
}

QString component_licence_text(const LicensedComponent& component, const QString& assets_dir) {
  // An empty folder name selects the application's own assets; another one lets the same text be
  // built from a different tree.
  const QString dir = assets_dir.isEmpty() ? asset_path(QString()) : assets_dir;
  QString out = component.name + QStringLiteral(" — ") + component.licence + QStringLiteral("\n");
  for (const QString& entry : component.files) {
    const QStringList files = expand(dir, entry);
    // Reached for a folder that holds no files. There is no file name to show, so the notice gives
    // the entry as written in the table.
    if (files.isEmpty())
      out += QStringLiteral("\n") +
             fill(::tr("Testo della licenza non incluso in questa versione: {}"), {entry}) +
             QStringLiteral("\n");
    for (const QString& path : files) {
      // Headings and notices show the path relative to the assets folder, such as
      // "licenses/zlib.txt", and not where the application happens to be installed.
      const QString shown = QDir(dir).relativeFilePath(path);
      QFile f(path);
      // Covers both a missing file, which expand() passes on unchecked, and one that cannot be
      // read. The loop goes on, so the component's other texts still appear.
      if (!f.open(QIODevice::ReadOnly)) {
        out += QStringLiteral("\n") +
               fill(::tr("Testo della licenza non incluso in questa versione: {}"), {shown}) +
               QStringLiteral("\n");
        continue;
      }
      out += QStringLiteral("\n==== ") + shown + QStringLiteral(" ====\n\n") +
             decode_text(f.readAll());
      // Ends the text with a line break if the file had none, so that the next heading starts
      // after a blank line and not on the last line of this text.
      if (!out.endsWith(QLatin1Char('\n')))
        out += QLatin1Char('\n');
    }
  }
  return out;
}

LicensesDialog::LicensesDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(::tr("Licenze open source"));
  resize(860, 560);
  const QString assets = asset_path(QString());
  // Optional components are left out when none of their files is there. The others are listed
  // regardless, and a missing text then shows as a notice.
  for (const LicensedComponent& c : licensed_components())
    if (!c.optional || any_installed(assets, c))
      components_.append(c);

  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(::tr("Morvena include i componenti open source elencati qui sotto, "
                                "ciascuno con il testo completo della sua licenza (distribuito "
                                "con l'applicazione nelle cartelle \"assets/licenses\" e "
                                "\"assets/fonts\")."),
                           this);
  intro->setWordWrap(true);
  layout->addWidget(intro);

  auto* row = new QHBoxLayout();
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("licenceComponents"));
  // Filled from components_ without skipping or sorting, because show_component() uses the list's
  // row as an index into components_.
  for (const LicensedComponent& c : components_) {
    auto* item = new QListWidgetItem(c.name, list_);
    item->setToolTip(c.licence);
  }
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setFixedWidth(240);
  text_ = new QPlainTextEdit(this);
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  row->addWidget(list_);
  row->addWidget(text_, 1);
  layout->addLayout(row, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons->button(QDialogButtonBox::Close), &QPushButton::clicked, this, &QDialog::reject);
  layout->addWidget(buttons);

  // Connected once text_ exists and the list is filled. Selecting row 0 then changes the current
  // row from -1, and that signal loads the first text, so no separate call is needed.
  connect(list_, &QListWidget::currentRowChanged, this, &LicensesDialog::show_component);
  if (!components_.isEmpty())
    list_->setCurrentRow(0);
}

void LicensesDialog::show_component(int row) {
  // The row is -1 when the list has no current item; the text shown before then stays.
  if (row < 0 || row >= components_.size())
    return;
  // The files are read again at each selection, as no text is cached. With no folder given, the
  // text comes from the same assets folder that the constructor checked.
  text_->setPlainText(component_licence_text(components_.at(row)));
  text_->moveCursor(QTextCursor::Start);
}
