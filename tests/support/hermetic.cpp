#include "support/hermetic.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdlib>

namespace testenv {
namespace {
QTemporaryDir* g_home = nullptr;
}

void make_hermetic() {
  g_home = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/morvena-test-XXXXXX"));
  const QByteArray home = g_home->path().toLocal8Bit();
  qputenv("HOME", home);
  qputenv("APPDATA", home + "/AppData/Roaming");
  qputenv("LOCALAPPDATA", home + "/AppData/Local");
  qputenv("XDG_CONFIG_HOME", home + "/.config");
  qputenv("XDG_DATA_HOME", home + "/.local/share");
  qputenv("XDG_CACHE_HOME", home + "/.cache");
  qputenv("XDG_RUNTIME_DIR", home + "/run");
  QDir().mkpath(g_home->path() + QStringLiteral("/run"));
  // A temporary folder of this process's own: tests that look for the files an operation
  // leaves in the temporary folder do not see those of tests running beside them.
  QDir().mkpath(g_home->path() + QStringLiteral("/tmp"));
  qputenv("TMPDIR", home + "/tmp");
  QFile::setPermissions(g_home->path() + QStringLiteral("/run"),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // The system language of a test run is Italian, whatever the machine's: morvena-cli and a
  // first start without a stored language read it, and the tests read the Italian texts.
  qputenv("LANGUAGE", "it");
  // No test reaches the network: the update check is off unless a test names its own server.
  qputenv("MORVENA_UPDATE_URL", "");
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QStandardPaths::setTestModeEnabled(true);
  std::atexit([] {
    delete g_home;
    g_home = nullptr;
  });
}

QString temp_home() { return g_home ? g_home->path() : QString(); }
} // namespace testenv
