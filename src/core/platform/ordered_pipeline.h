// A batch of pages in three stages, so that the work that needs PDFium (one process-wide
// lock) overlaps the work that does not: `produce` runs on the calling thread, item after
// item (a page rendered or its words read under PDFIUM_LOCK); `work` runs on worker threads
// (encoding, formatting, comparing); `deliver` runs back on the calling thread strictly in
// item order (writing the result, reporting progress).
//
// At most workers + 1 items are between produce and deliver at any time, so a batch of any
// length holds a bounded number of pages' data. With `workers` ≤ 1 everything runs on the
// calling thread, one item at a time. `stop` (optional) is asked before each item is
// produced; when it says true nothing more is produced and the items already under way are
// still delivered. The first failure of any stage ends the batch: nothing more is produced or
// delivered (what was delivered is a prefix of the items, never the failing one), the
// workers are joined, and the exception is thrown again on the calling thread. Returns the
// number of items delivered.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

// The number of workers a batch uses by default: one per core the system reports.
int default_job_count();

// The memory a batch may keep under way by default: an eighth of the machine's physical
// memory, never less than 64 MB (64 MB when the system does not say). Large pages (300 dpi,
// tens of megabytes each) then still reach every core on a machine with the memory for it,
// while a small machine keeps its batches small.
double in_flight_memory_cap();

// `jobs` workers, fewer when the items are large: as many as keep about `budget` bytes of
// items of `item_bytes` each under way (at least one); `budget` < 0 means
// in_flight_memory_cap().
int workers_within(int jobs, double item_bytes, double budget = -1);

template <class T, class R>
int run_ordered_pipeline(int count, int workers, const std::function<T(int)>& produce,
                         const std::function<R(int, T&&)>& work,
                         const std::function<void(int, R&&)>& deliver,
                         const std::function<bool()>& stop = {}) {
  if (workers <= 1) {
    int delivered = 0;
    for (int i = 0; i < count && !(stop && stop()); ++i) {
      deliver(i, work(i, produce(i)));
      ++delivered;
    }
    return delivered;
  }

  std::mutex mutex;
  std::condition_variable work_ready; // the queue has an item, or the batch is closing
  std::condition_variable done_ready; // a result is in, or a worker failed
  std::deque<std::pair<int, T>> queue;
  std::map<int, R> done;
  std::exception_ptr failure;
  bool closing = false;

  const auto fail = [&](std::exception_ptr e) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!failure)
      failure = std::move(e);
    closing = true;
    work_ready.notify_all();
    done_ready.notify_all();
  };

  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(workers));
  for (int w = 0; w < workers; ++w)
    threads.emplace_back([&] {
      for (;;) {
        std::unique_lock<std::mutex> lock(mutex);
        work_ready.wait(lock, [&] { return !queue.empty() || closing; });
        if (queue.empty() || failure)
          return;
        std::pair<int, T> item = std::move(queue.front());
        queue.pop_front();
        lock.unlock();
        try {
          R result = work(item.first, std::move(item.second));
          lock.lock();
          done.emplace(item.first, std::move(result));
          done_ready.notify_all();
        } catch (...) {
          fail(std::current_exception());
          return;
        }
      }
    });

  const int limit = workers + 1;
  int produced = 0, delivered = 0;
  // Delivers every result that is next in order; with `wait_for_one`, first waits until the
  // next one is in. False once the batch has failed.
  const auto deliver_ready = [&](bool wait_for_one) {
    for (;;) {
      std::optional<R> next;
      {
        std::unique_lock<std::mutex> lock(mutex);
        if (wait_for_one)
          done_ready.wait(lock, [&] { return failure || done.count(delivered) > 0; });
        if (failure)
          return false;
        auto it = done.find(delivered);
        if (it == done.end())
          return true;
        next.emplace(std::move(it->second));
        done.erase(it);
      }
      try {
        deliver(delivered, std::move(*next));
      } catch (...) {
        fail(std::current_exception());
        return false;
      }
      ++delivered;
      wait_for_one = false;
    }
  };

  bool ok = true;
  while (ok && produced < count) {
    ok = deliver_ready(false);
    while (ok && produced - delivered >= limit)
      ok = deliver_ready(true);
    if (!ok || (stop && stop()))
      break;
    try {
      T item = produce(produced);
      std::lock_guard<std::mutex> lock(mutex);
      queue.emplace_back(produced, std::move(item));
      work_ready.notify_one();
    } catch (...) {
      fail(std::current_exception());
      ok = false;
      break;
    }
    ++produced;
  }
  while (ok && delivered < produced)
    ok = deliver_ready(true);
  {
    std::lock_guard<std::mutex> lock(mutex);
    closing = true;
    work_ready.notify_all();
  }
  for (std::thread& t : threads)
    t.join();
  if (failure)
    std::rethrow_exception(failure);
  return delivered;
}
