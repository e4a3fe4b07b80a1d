// The question of the recovery at start, replaceable by tests: whether to recover the work
// described by `question` (true) or throw it away (false).
#pragma once

#include <QString>
#include <functional>

class QWidget;

struct RecoveryDialogs {
  // The system's question box.
  RecoveryDialogs();

  std::function<bool(QWidget*, const QString& question)> recover;
};
