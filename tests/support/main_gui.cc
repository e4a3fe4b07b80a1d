// Entry point of the GUI tests: offscreen widgets, hermetic HOME/APPDATA, and the program's
// own application class so that exceptions escaping slots reach the global error report.
#include "app/error_report.h"
#include "support/hermetic.h"

#include <QSettings>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  testenv::make_hermetic();
  MorvenaApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Morvena"));
  QApplication::setOrganizationName(QStringLiteral("Morvena"));
  // Windows start in Italian, the language the tests read, whatever the system's language;
  // a test about the first-start language clears the settings itself.
  QSettings(QStringLiteral("Morvena"), QStringLiteral("Morvena"))
      .setValue(QStringLiteral("lingua"), QStringLiteral("it"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
