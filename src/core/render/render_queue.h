// The render worker's job queue: thread-safe, ordered by priority (lower first), with a
// blocking take. Jobs of equal priority come out in the order they went in, so thumbnails
// arrive in page order.
#pragma once

#include "core/render/render_job.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <queue>
#include <vector>

class RenderQueue {
public:
  // Any thread.
  void put(RenderJob job) {
    {
      std::lock_guard<std::mutex> lock(_mutex);
      _heap.push(Entry{std::move(job), _next_seq++});
    }
    _ready.notify_one();
  }

  // Waits while the queue is empty, then removes and returns the most urgent job.
  RenderJob take() {
    std::unique_lock<std::mutex> lock(_mutex);
    _ready.wait(lock, [this] { return !_heap.empty(); });
    RenderJob job = _heap.top().job;
    _heap.pop();
    return job;
  }

  // Removes every queued job; returns how many there were.
  std::size_t clear() {
    std::lock_guard<std::mutex> lock(_mutex);
    const std::size_t n = _heap.size();
    _heap = {};
    return n;
  }

  std::size_t size() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _heap.size();
  }

private:
  struct Entry {
    RenderJob job;
    std::uint64_t seq;
  };
  struct Later {
    // std::priority_queue serves the "largest": make that the lowest priority, then the
    // earliest submitted.
    bool operator()(const Entry& a, const Entry& b) const {
      if (a.job.priority != b.job.priority)
        return a.job.priority > b.job.priority;
      return a.seq > b.seq;
    }
  };

  mutable std::mutex _mutex;
  std::condition_variable _ready;
  std::priority_queue<Entry, std::vector<Entry>, Later> _heap;
  std::uint64_t _next_seq = 0;
};
