/*
 * Derives titles and file names by editing strings; the disk is never consulted, so a proposed
 * name may already exist. The proposals share strip_extension and fall back to the given words
 * when there is no source.
 */
#include "core/document/lifecycle_names.h"

#include <QDir>
#include <QFileInfo>

QString window_title(const QString& name, bool dirty) {
  if (name.isEmpty())
    return QStringLiteral("Morvena");
  return name + (dirty ? QStringLiteral(" •") : QString()) + QStringLiteral(" — Morvena");
}

QStringList push_recent(QStringList recent, const QString& path) {
  // Removing before prepending keeps a reopened path from appearing twice; the comparison is
  // exact, so two spellings of one file count as two.
  recent.removeAll(path);
  recent.prepend(path);
  while (recent.size() > MAX_RECENT)
    recent.removeLast();
  return recent;
}

QString strip_extension(const QString& path) {
  const QFileInfo fi(path);
  const QString name = fi.fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // A leading dot is part of the name: ".pdf" stays whole. Searching the file name alone keeps
  // dots in folder names out of it.
  if (dot <= 0)
    return path;
  // For "a/b.pdf" this keeps 7 - (5 - 1) = 3 characters, "a/b".
  return path.left(path.size() - (name.size() - dot));
}

QString split_second_path(const QString& first_path, const QString& first_stem) {
  const QFileInfo fi(first_path);
  QString name = fi.fileName();
  // The test also keeps out an empty stem. "x_parte1.pdf" becomes "x_parte2.pdf".
  if (first_stem.endsWith(QLatin1Char('1')))
    name.replace(first_stem, first_stem.left(first_stem.size() - 1) + QLatin1Char('2'));
  QString second = fi.dir().filePath(name);
  // An unchanged name would make the second file overwrite the first: "x.pdf" becomes "x_2.pdf".
  if (name == fi.fileName()) {
    const QString suffix = fi.suffix();
    second = fi.dir().filePath(fi.completeBaseName() + QStringLiteral("_2") +
                               (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix));
  }
  return second;
}

QString project_name_proposal(const QString& source_name, const FileNameWords& words) {
  if (source_name.isEmpty())
    return words.project;
  return strip_extension(source_name) + QStringLiteral(".morvena");
}

QString export_name_proposal(const QString& source_name, const FileNameWords& words) {
  if (source_name.isEmpty())
    return words.document + words.filled;
  QString base = strip_extension(source_name);
  if (base.endsWith(QStringLiteral(".morvena"), Qt::CaseInsensitive))
    base.chop(8);
  return base + words.filled;
}

QString image_base_name(const QString& project_path, const QString& source_name,
                        const FileNameWords& words) {
  const QString from = !project_path.isEmpty() ? project_path : source_name;
  if (from.isEmpty())
    return words.document;
  return QFileInfo(strip_extension(from)).fileName();
}

QString page_image_name(const QString& base, int number, const QString& ext,
                        const FileNameWords& words) {
  // The arguments fill only the literal, so a "%1" inside base is left alone. Number 7 gives
  // "007", while 1234 keeps its four digits.
  return base + words.page + QStringLiteral("%1.%2").arg(number, 3, 10, QLatin1Char('0')).arg(ext);
}
