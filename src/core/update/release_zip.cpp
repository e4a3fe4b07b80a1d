/*
 * Unpacks a release archive in two stages: every entry is checked and written into a temporary
 * folder beside the target, then that folder is renamed to the target. An exception at any entry
 * leaves the target untouched, and the temporary folder is deleted by its own destructor. Entry
 * names are judged as text before any path is built from them.
 */
#include "core/update/release_zip.h"

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/project/zip_archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace update {

bool is_safe_entry_name(const QString& name) {
  if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
    return false;
  for (const QChar c : name)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char(':'))
      return false;
  // One trailing slash is dropped because it only marks a folder: "a/" gives the part "a", while
  // "a//" still leaves an empty part and is refused.
  QString path = name;
  if (path.endsWith(QLatin1Char('/')))
    path.chop(1);
  static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
  for (const QString& part : path.split(separators))
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
      return false;
  return true;
}

namespace {

QFileDevice::Permissions permissions_of(quint32 unix_mode) {
  QFileDevice::Permissions p = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                               QFileDevice::ReadUser | QFileDevice::WriteUser |
                               QFileDevice::ReadGroup | QFileDevice::ReadOther;
  // Any one execute bit makes the file executable for all: 0755 & 0111 is not zero, 0644 & 0111
  // is.
  if (unix_mode & 0111)
    p |= QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup |
         QFileDevice::ExeOther;
  return p;
}

} // namespace

void extract_release(const QString& zip_path, const QString& target, qint64 max_total_bytes) {
  ziparc::ZipReader reader(zip_path, max_total_bytes);
  const QList<ziparc::EntryInfo> entries = reader.entries();
  // A shorter list means some entries could not be read; going on would install an incomplete
  // release.
  if (entries.size() != reader.entry_count())
    throw MorvenaError(tr("archivio con voci illeggibili"));

  const QFileInfo target_info(target);
  QDir().mkpath(target_info.absolutePath());
  // Created in the target's parent folder so that the final rename stays on one volume.
  QTemporaryDir incoming(target_info.absolutePath() + QStringLiteral("/.incoming-XXXXXX"));
  if (!incoming.isValid())
    throw MorvenaError(fill(tr("cartella temporanea non creata: {}"), {incoming.errorString()}));
  const QDir root(incoming.path());

  for (const ziparc::EntryInfo& entry : entries) {
    if (!is_safe_entry_name(entry.name))
      throw MorvenaError(fill(tr("voce rifiutata nell'archivio: {}"), {entry.name}));
    if (entry.link)
      throw MorvenaError(fill(tr("collegamento rifiutato nell'archivio: {}"), {entry.name}));
    QString relative = entry.name;
    // The name check split on both separators, so turning "a\b" into "a/b" adds no component that
    // was not checked.
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (relative.endsWith(QLatin1Char('/'))) {
      if (!root.mkpath(relative))
        throw MorvenaError(fill(tr("cartella non creata: {}"), {relative}));
      continue;
    }
    const QByteArray data = reader.read(entry.index, entry.name);
    const QString path = root.filePath(relative);
    // Archives need not list folders before their files, so the parent is created for each file.
    if (!root.mkpath(QFileInfo(relative).path()))
      throw MorvenaError(fill(tr("cartella non creata: {}"), {relative}));
    QFile out(path);
    // NewOnly: an entry that repeats another (or lands on a folder) is refused.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(data) != data.size())
      throw MorvenaError(fill(tr("voce non scritta: {}: {}"), {relative, out.errorString()}));
    out.close();
    out.setPermissions(permissions_of(entry.unix_mode));
  }

  // The rename needs the name free, so the old folder goes only now, with every entry already
  // written.
  if (target_info.exists())
    QDir(target).removeRecursively();
  if (!QDir().rename(incoming.path(), target))
    throw MorvenaError(fill(tr("cartella di staging non sostituita: {}"), {target}));
  // The folder now lives under the target's name; there is nothing left to clean up at the
  // temporary path.
  incoming.setAutoRemove(false);
}

} // namespace update
