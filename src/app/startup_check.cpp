/*
 * Runs the start-up check on two polling timers owned by the application. One watches for a modal
 * widget and ends the process with code 1 when it finds one; the other waits until the window is
 * exposed or the time limit passes, prints a JSON report and ends the event loop. Both work only
 * while an event loop is running, and the first must be started before anything that may open a
 * box.
 */
#include "app/startup_check.h"

#include "app/main_window.h"
#include "core/platform/paths.h"
#include "core/platform/version.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

namespace {

const QString OPTION = QStringLiteral("--startup-check");
constexpr int EXPOSE_LIMIT_MS = 10000;
constexpr int POLL_MS = 50;

void print_line(FILE* to, const QByteArray& line) {
  std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), to);
  std::fputc('\n', to);
  // Flushed at once because std::_Exit() need not write out buffered output.
  std::fflush(to);
}

} // namespace

// The option counts only as the first argument after the program's name; value(1) gives an empty
// string when there is none.
bool startup_check_requested(const QStringList& args) { return args.value(1) == OPTION; }

QString startup_check_file(const QStringList& args) {
  return startup_check_requested(args) ? args.value(2) : QString();
}

void fail_startup_check_on_boxes() {
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
      return;
    QString text = modal->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(modal))
      text += QStringLiteral(": ") + box->text();
    // simplified() turns line breaks in the box's text into spaces, which keeps the report on one
    // line.
    print_line(stderr, QStringLiteral("morvena %1: %2").arg(OPTION, text.simplified()).toUtf8());
    // A box's own event loop is running: nothing below it may go on, so the process ends here.
    std::_Exit(1);
  });
  timer->start(POLL_MS);
}

void report_startup_check(const MainWindow& window) {
  QElapsedTimer clock;
  clock.start();
  auto* timer = new QTimer(qApp);
  // The clock is captured as a copy that keeps its start time, but the window by reference, so it
  // must outlive the timer.
  QObject::connect(timer, &QTimer::timeout, [&window, clock, timer] {
    const bool exposed = window.windowHandle() && window.windowHandle()->isExposed();
    if (!exposed && clock.elapsed() < EXPOSE_LIMIT_MS)
      return;
    timer->stop();
    const QJsonObject report{{QStringLiteral("window"), window.windowTitle()},
                             {QStringLiteral("visible"), window.isVisible()},
                             {QStringLiteral("exposed"), exposed},
                             {QStringLiteral("pages"), window.document().page_count()},
                             {QStringLiteral("app_dir"), app_dir()},
                             {QStringLiteral("version"), APP_VERSION}};
    print_line(stdout, QJsonDocument(report).toJson(QJsonDocument::Compact));
    QCoreApplication::exit(exposed && window.isVisible() ? 0 : 1);
  });
  timer->start(POLL_MS);
}
