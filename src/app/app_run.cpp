#include "app/app_run.h"

#include "app/error_report.h"
#include "app/features/lifecycle/lifecycle_controller.h"
#include "app/features/recovery/recovery_controller.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "core/i18n/i18n.h"
#include "core/platform/log.h"
#include "core/platform/paths.h"
#include "core/project/signature_library.h"

#include <QFileInfo>

int run(int argc, char** argv) {
  ensure_data_folder();
  ensure_sig_dir();
  startup_platform_identity();

  MorvenaApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Morvena"));
  QApplication::setOrganizationName(QStringLiteral("Morvena"));

  return run_reporting_failure([] {
    // Every language of the menu needs its catalogue and vice versa: stop here otherwise.
    verify_languages();

    register_bundled_fonts();
    apply_application_style();
    apply_application_icon();

    MainWindow window;
    window.show();

    // Work left by a run that did not end cleanly comes before any file named on the command
    // line (opening that file asks first whether to keep the recovered work).
    window.controller<RecoveryController>().offer_recovery();

    const QStringList args = QApplication::arguments();
    if (args.size() > 1 && QFileInfo::exists(args.at(1)))
      window.controller<LifecycleController>().open_path(args.at(1));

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
