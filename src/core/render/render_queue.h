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
      std::lock_guard<std::mutex> lock(mutex_);
      heap_.push(Entry{std::move(job), next_seq_++});
    }
    ready_.notify_one();
  }

  // Waits while the queue is empty, then removes and returns the most urgent job.
  RenderJob take() {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [this] { return !heap_.empty(); });
    RenderJob job = heap_.top().job;
    heap_.pop();
    return job;
  }

  // Removes every queued job; returns how many there were.
  std::size_t clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::size_t n = heap_.size();
    heap_ = {};
    return n;
  }

  // Removes the queued jobs of one purpose ("thumb"), keeping the others in their order;
  // returns how many went.
  std::size_t remove_purpose(const QString& purpose) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Entry> kept;
    std::size_t removed = 0;
    while (!heap_.empty()) {
      if (heap_.top().job.purpose == purpose)
        ++removed;
      else
        kept.push_back(heap_.top());
      heap_.pop();
    }
    for (Entry& e : kept)
      heap_.push(std::move(e));
    return removed;
  }

  std::size_t size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return heap_.size();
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

  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::priority_queue<Entry, std::vector<Entry>, Later> heap_;
  std::uint64_t next_seq_ = 0;
};
