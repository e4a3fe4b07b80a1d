// What the window benchmarks ask of their own process: its resident memory, and the event
// loop run until something has happened.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <functional>

namespace bench {

// The process's resident memory now, in MiB (Linux; 0 elsewhere).
inline double resident_mib() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly))
    return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:"))
      return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return 0;
}

// Runs the event loop until `done` holds or `timeout_ms` has passed; whether it held.
inline bool wait_until(const std::function<bool()>& done, int timeout_ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > timeout_ms)
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

} // namespace bench
