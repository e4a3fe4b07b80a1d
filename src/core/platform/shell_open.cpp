/*
 * Opens or prints a file through the shell on Windows and through an external command elsewhere,
 * the branch being chosen at compile time. Failures and exceptions both come back as false.
 */
#include "core/platform/shell_open.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>
#endif

namespace {

#ifdef Q_OS_WIN
bool shell_execute(const wchar_t* verb, const QString& path) {
  const auto result = reinterpret_cast<intptr_t>(
      ShellExecuteW(nullptr, verb, reinterpret_cast<const wchar_t*>(path.utf16()), nullptr, nullptr,
                    SW_SHOWNORMAL));
  return result > 32; // values up to 32 are errors
}
#endif

} // namespace

bool open_file(const QString& path) {
  try {
#if defined(Q_OS_WIN)
    // A null verb asks for the default action of the file's type.
    return shell_execute(nullptr, path);
#elif defined(Q_OS_MACOS)
    return QProcess::startDetached(QStringLiteral("open"), {path});
#else
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (exe.isEmpty())
      return false;
    return QProcess::startDetached(exe, {QFileInfo(path).absoluteFilePath()});
#endif
  } catch (...) {
    return false;
  }
}

bool print_file(const QString& path) {
  try {
#if defined(Q_OS_WIN)
    // True means that the shell accepted the request, not that printing has finished.
    return shell_execute(L"print", path);
#else
    QString exe = QStandardPaths::findExecutable(QStringLiteral("lp"));
    if (exe.isEmpty())
      exe = QStandardPaths::findExecutable(QStringLiteral("lpr"));
    if (exe.isEmpty())
      return false;
    QProcess p;
    // An absolute path never begins with "-", so it cannot be read as an option.
    p.start(exe, {QFileInfo(path).absoluteFilePath()});
    // Allows ten seconds for the command to start; the wait for its end below has no limit and
    // blocks the calling thread.
    if (!p.waitForStarted(10000))
      return false;
    p.waitForFinished(-1);
    // The exit code means something only after a normal exit, so a crashed command counts as a
    // failure.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
#endif
  } catch (...) {
    return false;
  }
}
