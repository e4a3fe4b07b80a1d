// The Windows swap script's text: every path quoted, nothing for cmd to expand.
#include "core/platform/errors.h"
#include "core/update/swap_script.h"

#include <gtest/gtest.h>

namespace {

TEST(SwapScript, LinesForPathsWithBlanksAmpersandsAndAccents) {
  // Blanks and "&" have a meaning for cmd outside quotes: an unquoted "&" would end the command
  // and start another one named Co.
  const QString app = QStringLiteral("C:/Program Files/Morvena & Co");
  const QString fresh =
      QStringLiteral("C:/Users/José Ñúñez/AppData/Local/Morvena/updates/2.0/Morvena");
  const QString pending =
      QStringLiteral("C:/Users/José Ñúñez/AppData/Local/Morvena/updates/pending.json");
  const QString script = update::swap_script(4242, app, fresh, pending, false);
  // The script loops while the process with the given id is still listed, then moves the old
  // folder to ".old" and the new one into its place. If the second move fails, the old folder is
  // moved back and the script ends with 1. The ".old" copy and pending.json are deleted after both
  // moves have worked, so a failed swap keeps the record. chcp 65001 switches the console to
  // UTF-8, which the accented paths need.
  const QString expected = QStringLiteral(
      "@echo off\r\n"
      "chcp 65001 >nul\r\n"
      "rem Morvena - applicazione aggiornamento (generato da core/update)\r\n"
      ":wait\r\n"
      "tasklist /FI \"PID eq 4242\" 2>nul | find \"4242\" >nul && (\r\n"
      "  timeout /t 1 /nobreak >nul\r\n"
      "  goto wait\r\n"
      ")\r\n"
      "move \"C:\\Program Files\\Morvena & Co\" \"C:\\Program Files\\Morvena & Co.old\" || exit /b "
      "1\r\n"
      "move \"C:\\Users\\José Ñúñez\\AppData\\Local\\Morvena\\updates\\2.0\\Morvena\" "
      "\"C:\\Program Files\\Morvena & Co\" || (move \"C:\\Program Files\\Morvena & Co.old\" "
      "\"C:\\Program Files\\Morvena & Co\" & exit /b 1)\r\n"
      "rmdir /s /q \"C:\\Program Files\\Morvena & Co.old\"\r\n"
      "del \"C:\\Users\\José Ñúñez\\AppData\\Local\\Morvena\\updates\\pending.json\" 2>nul\r\n"
      "exit /b 0\r\n");
#ifdef Q_OS_WIN
  EXPECT_EQ(script, expected);
#else
  // Separators become backslashes only on Windows; compare with that applied.
  QString unix_expected = expected;
  // Both sides get the same replacement, so switches such as /FI change alike and do not disturb
  // the comparison. replace() edits in place, hence the copy of the script.
  EXPECT_EQ(QString(script).replace(QLatin1Char('/'), QLatin1Char('\\')),
            unix_expected.replace(QLatin1Char('/'), QLatin1Char('\\')));
#endif
  // The old folder is moved aside before anything is deleted.
  EXPECT_LT(script.indexOf(QStringLiteral("move ")), script.indexOf(QStringLiteral("rmdir")));
}

TEST(SwapScript, RestartStartsTheNewExecutableBeforeExiting) {
  const QString script =
      update::swap_script(7, QStringLiteral("D:\\Apps\\Morvena"), QStringLiteral("D:\\n"),
                          QStringLiteral("D:\\p.json"), true);
  const QStringList lines = script.split(QStringLiteral("\r\n"));
  ASSERT_GE(lines.size(), 3);
  // The script ends with a line break, so the last element of the split is empty, "exit /b 0" is
  // second from the end and the start line third. start takes its first quoted argument as a
  // window title; without the empty "" it would read the program's path as the title.
  EXPECT_EQ(lines.at(lines.size() - 3).left(10), QStringLiteral("start \"\" \""));
  EXPECT_TRUE(lines.at(lines.size() - 3).endsWith(QStringLiteral("Morvena.exe\"")));
  EXPECT_EQ(lines.at(lines.size() - 2), QStringLiteral("exit /b 0"));
  EXPECT_FALSE(update::swap_script(7, "D:/a", "D:/n", "D:/p", false).contains("start"));
}

TEST(SwapScript, PercentSignsAreDoubledAndUnquotablePathsRefused) {
  const QString script = update::swap_script(1, QStringLiteral("C:/100%PATH%"),
                                             QStringLiteral("C:/n"), QStringLiteral("C:/p"), false);
  // In a batch file %PATH% would be replaced by the variable's value even inside quotes, while %%
  // stands for one literal percent sign.
  EXPECT_TRUE(script.contains(QStringLiteral("100%%PATH%%")));
  EXPECT_FALSE(script.contains(QStringLiteral("100%PATH%\"")));
  // A quote would end the quoting early, a line break would turn "exit" into a command of its own,
  // and an empty path names nothing to move. Escaping cannot help here, so an exception is
  // expected.
  for (const QString& bad : {QStringLiteral("C:/a\"b"), QStringLiteral("C:/a\r\nexit"), QString()})
    EXPECT_THROW(update::swap_script(1, bad, "C:/n", "C:/p", false), ArgumentError);
}

} // namespace
