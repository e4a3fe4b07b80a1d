#include "app/app_run.h"

#include "app/error_report.h"
#include "app/features/lifecycle/lifecycle_controller.h"
#include "app/features/recovery/recovery_controller.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "app/startup_check.h"
#include "core/i18n/i18n.h"
#include "core/platform/log.h"
#include "core/platform/paths.h"
#include "core/platform/version.h"
#include "core/project/signature_library.h"

#include <QFileInfo>
#include <cstdio>
#include <cstring>

int run(int argc, char** argv) {
  // Answered before the application exists: it needs no display.
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s\n", APP_VERSION.toUtf8().constData());
    return 0;
  }
  ensure_data_folder();
  ensure_sig_dir();
  startup_platform_identity();

  MorvenaApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Morvena"));
  QApplication::setOrganizationName(QStringLiteral("Morvena"));

  const QStringList args = QApplication::arguments();
  const bool check = startup_check_requested(args);
  const QString file = check ? startup_check_file(args) : args.value(1);
  if (check && !file.isEmpty() && !QFileInfo::exists(file)) {
    std::fprintf(stderr, "morvena --startup-check: no such file: %s\n", file.toUtf8().constData());
    return 1;
  }
  // The check asks nothing: a box that opens (the error report's included) ends it as a failure.
  if (check)
    fail_startup_check_on_boxes();

  return run_reporting_failure([check, file] {
    // Every language of the menu needs its catalogue and vice versa: stop here otherwise.
    verify_languages();

    register_bundled_fonts();
    apply_application_style();
    apply_application_icon();

    MainWindow window;
    window.show();

    // Work left by a run that did not end cleanly comes before any file named on the command
    // line (opening that file asks first whether to keep the recovered work).
    if (!check)
      window.controller<RecoveryController>().offer_recovery();

    if (!file.isEmpty() && QFileInfo::exists(file))
      window.controller<LifecycleController>().open_path(file);

    if (check)
      report_startup_check(window);
    return QApplication::exec();
  });
}

int run_reporting_failure(const std::function<int()>& steps) noexcept {
  try {
    return steps();
  } catch (...) {
    // Reported here, not in main(): by then the application, and with it the box, is gone.
    report_failure(std::current_exception());
    return 1;
  }
}
