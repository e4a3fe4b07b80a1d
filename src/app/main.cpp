#include "app/app_run.h"
#include "app/error_report.h"
#include "core/platform/log.h"

int main(int argc, char** argv) {
  ensure_data_folder();
  install_terminate_handler();
  try {
    return run(argc, argv);
  } catch (...) {
    // A failure of the start-up sequence itself ends the process after its report.
    report_failure(std::current_exception());
    return 1;
  }
}
