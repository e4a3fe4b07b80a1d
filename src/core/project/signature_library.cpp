/*
 * Keeps signature images as PNG files in one folder under the data folder. Names given by callers
 * pass through the same clean-up whether a file is added, looked up or deleted, so all three
 * arrive at the same file. Adding never replaces a file: a taken name gets a number instead, and
 * the name actually used is returned.
 */
#include "core/project/signature_library.h"

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/platform/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

namespace {

const QString kExt = QStringLiteral(".png");

bool has_png_ext(const QString& name) { return name.endsWith(kExt, Qt::CaseInsensitive); }

bool forbidden(QChar c) {
  if (c.unicode() < 0x20 || c == QLatin1Char('/'))
    return true;
#ifdef Q_OS_WIN
  static const QString extra = QStringLiteral("\\:*?\"<>|");
  return extra.contains(c);
#else
  return false;
#endif
}

} // namespace

QString SIG_DIR() { return QDir(data_folder()).filePath(QStringLiteral("signatures")); }

bool ensure_sig_dir() { return QDir().mkpath(SIG_DIR()); }

QString safe_signature_name(const QString& name) {
  QString out = name;
  // Replaced one for one: "a/b.png" becomes "a_b.png", which stays inside the folder.
  for (QChar& c : out)
    if (forbidden(c))
      c = QLatin1Char('_');
  // "." and ".." name folders, not files.
  if (!out.isEmpty() && out.count(QLatin1Char('.')) == out.size())
    out.fill(QLatin1Char('_'));
#ifdef Q_OS_WIN
  // Device names (CON, NUL, COM1, …) stay devices whatever extension follows them.
  static const QRegularExpression device(
      QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9])(\\..*)?$"),
      QRegularExpression::CaseInsensitiveOption);
  if (device.match(out).hasMatch())
    out.prepend(QLatin1Char('_'));
#endif
  return out;
}

QStringList list_signatures() {
  QDir dir(SIG_DIR());
  QStringList out;
  // Hidden is included so that a signature whose name starts with a dot is listed too.
  const QFileInfoList infos = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
  for (const QFileInfo& fi : infos)
    if (has_png_ext(fi.fileName()))
      out.append(fi.fileName());
  out.sort();
  return out;
}

QString signature_path(const QString& name) {
  return QDir(SIG_DIR()).filePath(safe_signature_name(name));
}

QString add_signature(const QString& name, const QByteArray& png) {
  QString file = safe_signature_name(name);
  if (!has_png_ext(file))
    file += kExt;
  // By now the name ends in the extension, in some letter case, so cutting its length is enough.
  // "firma" is tried as "firma.png", then "firma_1.png", then "firma_2.png".
  const QString base = file.left(file.size() - kExt.size());
  QDir().mkpath(SIG_DIR());
  for (int n = 1;; ++n) {
    QFile f(signature_path(file));
    // NewOnly: the check for a free name and the creation are one step, so a file that
    // appeared meanwhile is never overwritten.
    if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      // The flush brings out errors, such as a full disk, that buffered writing would hide. The
      // reason is read before close, which clears it.
      const bool ok = f.write(png) == png.size() && f.flush();
      const QString reason = f.errorString();
      f.close();
      if (!ok) {
        f.remove();
        throw MorvenaError(fill(tr("firma non salvata in {}: {}"), {f.fileName(), reason}));
      }
      return file;
    }
    // The open failed though no such file exists, so the name is not the cause and another number
    // would not help.
    if (!f.exists())
      throw MorvenaError(fill(tr("firma non salvata in {}: {}"), {f.fileName(), f.errorString()}));
    if (n > 100000)
      throw MorvenaError(fill(tr("troppe firme chiamate {}"), {base}));
    file = QStringLiteral("%1_%2%3").arg(base, QString::number(n), kExt);
  }
}

void delete_signature(const QString& name) {
  const QString path = signature_path(name);
  // An empty name leads to the folder itself, which this test leaves alone.
  if (QFileInfo(path).isFile())
    QFile::remove(path);
}

QString new_signature_asset_name() {
  // Id128 is 32 hex digits without braces or dashes; the first eight give a name like
  // "sig_1a2b3c4d.png".
  const QString hex = QUuid::createUuid().toString(QUuid::Id128).toLower();
  return QStringLiteral("sig_") + hex.left(8) + kExt;
}
