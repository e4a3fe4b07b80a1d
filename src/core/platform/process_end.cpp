/*
 * Holds one process-wide atomic flag that starts false and is never cleared.
 */
#include "core/platform/process_end.h"

#include <atomic>

namespace {
std::atomic<bool> left_to_end{false};
} // namespace

void leave_teardown_to_process_end() { left_to_end.store(true); }

bool teardown_left_to_process_end() { return left_to_end.load(); }
