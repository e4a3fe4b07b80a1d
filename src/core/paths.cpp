/*
 * Locates the program's folder, on Linux even before a QCoreApplication exists, and builds paths
 * to files in its assets folder.
 */
#include "core/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString app_dir() {
  if (QCoreApplication::instance())
    return QCoreApplication::applicationDirPath();
#ifdef Q_OS_LINUX
  return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
#else
  return QDir::currentPath();
#endif
}

QString asset_path(const QString& relative) {
  return QDir(app_dir()).filePath(QStringLiteral("assets/") + relative);
}
