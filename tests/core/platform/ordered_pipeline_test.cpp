// The three-stage batch: results come back in item order whatever the workers' timing, no
// more items are under way than the bound, a failure in any stage ends the batch with that
// failure (after a prefix of the results), and a stop ends it after the items already produced.
#include "core/platform/ordered_pipeline.h"

#include <algorithm>

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

struct Trace {
  std::vector<int> delivered;
  std::atomic<int> in_flight{0};
  std::atomic<int> most_in_flight{0};
};

int run(Trace& t, int count, int workers, int fail_produce = -1, int fail_work = -1,
        int fail_deliver = -1, int stop_after = -1) {
  return run_ordered_pipeline<int, int>(
      count, workers,
      [&](int i) {
        if (i == fail_produce)
          throw std::runtime_error("produce");
        const int now = ++t.in_flight;
        int seen = t.most_in_flight.load();
        while (now > seen && !t.most_in_flight.compare_exchange_weak(seen, now)) {
        }
        return i * 10;
      },
      [&](int i, int&& v) {
        // Later items finish first now and then: delivery must still be in order.
        std::this_thread::sleep_for(std::chrono::microseconds((7 - i % 7) * 200));
        if (i == fail_work)
          throw std::runtime_error("work");
        return v + 1;
      },
      [&](int i, int&& r) {
        --t.in_flight;
        if (i == fail_deliver)
          throw std::runtime_error("deliver");
        EXPECT_EQ(r, i * 10 + 1);
        t.delivered.push_back(i);
      },
      [&] { return stop_after >= 0 && static_cast<int>(t.delivered.size()) >= stop_after; });
}

std::vector<int> iota(int n) {
  std::vector<int> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    v[static_cast<size_t>(i)] = i;
  return v;
}

} // namespace

TEST(OrderedPipeline, InOrderAndBounded) {
  for (const int workers : {1, 2, 5}) {
    Trace t;
    EXPECT_EQ(run(t, 60, workers), 60) << workers;
    EXPECT_EQ(t.delivered, iota(60)) << workers;
    EXPECT_LE(t.most_in_flight.load(), workers + 1) << workers;
  }
  Trace empty;
  EXPECT_EQ(run(empty, 0, 4), 0);
}

TEST(OrderedPipeline, AFailureInAnyStageEndsTheBatch) {
  struct Case {
    int produce, work, deliver;
    const char* what;
  };
  for (const Case c :
       {Case{17, -1, -1, "produce"}, Case{-1, 17, -1, "work"}, Case{-1, -1, 17, "deliver"}})
    for (const int workers : {1, 3}) {
      Trace t;
      try {
        run(t, 200, workers, c.produce, c.work, c.deliver);
        ADD_FAILURE() << c.what << " did not fail";
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), c.what);
      }
      // What was delivered is a prefix in order, never the failing item or one after it.
      EXPECT_LE(t.delivered.size(), 17u) << c.what << " " << workers;
      EXPECT_EQ(t.delivered, iota(static_cast<int>(t.delivered.size()))) << c.what;
      if (workers == 1)
        EXPECT_EQ(t.delivered, iota(17)) << c.what;
    }
}

TEST(OrderedPipeline, StopEndsAfterWhatIsUnderWay) {
  for (const int workers : {1, 4}) {
    Trace t;
    const int delivered = run(t, 500, workers, -1, -1, -1, 10);
    EXPECT_GE(delivered, 10);
    EXPECT_LE(delivered, 10 + workers + 2);
    EXPECT_EQ(t.delivered, iota(delivered));
  }
}

TEST(OrderedPipeline, LargeItemsUseFewerWorkers) {
  EXPECT_EQ(workers_within(8, 0), 8);
  EXPECT_EQ(workers_within(8, 1024), 8);
  EXPECT_EQ(workers_within(8, 26e6, 130e6), 4); // five 26 MB pages under way
  EXPECT_EQ(workers_within(8, 500e6, 130e6), 1);
  EXPECT_EQ(workers_within(0, 1024), 1);
}

TEST(OrderedPipeline, DefaultBudgetScalesWithTheMachine) {
  const double cap = in_flight_memory_cap();
  EXPECT_GE(cap, 64.0 * 1024 * 1024);
  // An A4 page at 300 dpi, 26 MB: the default budget admits as many as the cap holds, so a
  // machine of 16 GB keeps eight cores busy where a fixed 64 MB allowed one.
  const int expected = std::clamp(static_cast<int>(cap / 26e6 - 1), 1, 8);
  EXPECT_EQ(workers_within(8, 26e6), expected);
  if (cap >= 16.0 * 1024 * 1024 * 1024 / 8) {
    EXPECT_EQ(workers_within(8, 26e6), 8);
  }
  EXPECT_EQ(workers_within(8, 26e6, 130e6), 4); // an explicit budget is kept
}
