#include "core/platform/ordered_pipeline.h"

#include <algorithm>

#ifdef __linux__
#include <sched.h>
#include <unistd.h>
#endif

int default_job_count() {
#ifdef __linux__
  // The cores this process may run on (taskset, a container's limit), not all of the machine's.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0)
    return std::max(1, CPU_COUNT(&set));
#endif
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

double in_flight_memory_cap() {
  constexpr double floor_bytes = 64.0 * 1024 * 1024;
#ifdef __linux__
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGE_SIZE);
  if (pages > 0 && page_size > 0)
    return std::max(floor_bytes, static_cast<double>(pages) * static_cast<double>(page_size) / 8);
#endif
  return floor_bytes;
}

int workers_within(int jobs, double item_bytes, double budget) {
  if (budget < 0)
    budget = in_flight_memory_cap();
  if (!(item_bytes > 0))
    return std::max(1, jobs);
  const double fit = budget / item_bytes - 1; // workers + 1 items are under way
  return std::clamp(static_cast<int>(fit), 1, std::max(1, jobs));
}
