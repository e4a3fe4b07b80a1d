/*
 * Builds the text of a batch file that swaps the installation folder for a staged one. Every path
 * goes through `quoted` before it is placed in a line, so an unusable path throws and no script
 * text is returned. The steps are ordered so that a failed move ends the script before anything is
 * deleted.
 */
#include "core/update/swap_script.h"

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <QDir>
#include <QStringList>

namespace update {

namespace {

// A cmd argument inside double quotes. cmd has no escape for a quote inside quotes, and
// expands %NAME% even there; a line break would end the command.
QString quoted(const QString& path) {
  if (path.isEmpty())
    throw ArgumentError(tr("percorso vuoto nello script di aggiornamento"));
  for (const QChar c : path)
    if (c == QLatin1Char('"') || c.unicode() < 0x20 || c.unicode() == 0x7f)
      throw ArgumentError(
          fill(tr("percorso non utilizzabile nello script di aggiornamento: {}"), {path}));
  // For example, on Windows "C:/Apps/100%/Morvena/" becomes "C:\Apps\100%%\Morvena" in quotes.
  QString native = QDir::toNativeSeparators(QDir::cleanPath(path));
  native.replace(QLatin1Char('%'), QStringLiteral("%%"));
  return QLatin1Char('"') + native + QLatin1Char('"');
}

} // namespace

QString swap_script(qint64 pid, const QString& app_dir, const QString& new_dir,
                    const QString& pending_file, bool restart) {
  const QString app = quoted(app_dir);
  // Cleaned before the suffix is added: "C:/Morvena/" would otherwise give "C:/Morvena/.old", a
  // folder inside the one being moved.
  const QString old = quoted(QDir::cleanPath(app_dir) + QStringLiteral(".old"));
  const QString fresh = quoted(new_dir);
  const QString pending = quoted(pending_file);
  const QString exe = quoted(QDir::cleanPath(app_dir) + QStringLiteral("/Morvena.exe"));
  const QString id = QString::number(pid);

  // `find` succeeds while the process list still shows the id, which sends the script back to
  // `:wait`. The paths of one line are filled in by a single `arg` call, so a "%1" or "%2" inside
  // a path is not taken for a placeholder.
  QStringList lines{
      QStringLiteral("@echo off"),
      QStringLiteral("chcp 65001 >nul"),
      QStringLiteral("rem Morvena - applicazione aggiornamento (generato da core/update)"),
      QStringLiteral(":wait"),
      QStringLiteral("tasklist /FI \"PID eq %1\" 2>nul | find \"%1\" >nul && (").arg(id),
      QStringLiteral("  timeout /t 1 /nobreak >nul"),
      QStringLiteral("  goto wait"),
      QStringLiteral(")"),
      QStringLiteral("move %1 %2 || exit /b 1").arg(app, old),
      QStringLiteral("move %1 %2 || (move %3 %2 & exit /b 1)").arg(fresh, app, old),
      QStringLiteral("rmdir /s /q %1").arg(old),
      QStringLiteral("del %1 2>nul").arg(pending),
  };
  // `start` takes its first quoted argument as a window title, hence the empty one before the
  // program.
  if (restart)
    lines << QStringLiteral("start \"\" %1").arg(exe);
  lines << QStringLiteral("exit /b 0");
  return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

} // namespace update
