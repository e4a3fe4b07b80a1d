#include "core/platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

QString app_dir() {
  // Worked out once (thread-safe static): fonts and assets are looked up from worker threads
  // too, and QCoreApplication::applicationDirPath() refreshes a shared cache on every call,
  // which corrupts the heap when two threads call it at once.
  static const QString dir = [] {
#if defined(Q_OS_LINUX)
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    if (!exe.isEmpty())
      return QFileInfo(exe).absolutePath();
#elif defined(Q_OS_WIN)
    std::wstring buffer(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
    if (n > 0 && n < buffer.size())
      return QFileInfo(QString::fromWCharArray(buffer.data(), int(n))).absolutePath();
#endif
    if (QCoreApplication::instance())
      return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
  }();
  return dir;
}

QString asset_path(const QString& relative) {
  return QDir(app_dir()).filePath(QStringLiteral("assets/") + relative);
}
