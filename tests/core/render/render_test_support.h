// Helpers for the render tests: a thread-safe record of the images a worker emits, and a
// worker running its loop on a plain thread.
#pragma once

#include "core/render/render_worker.h"

#include <QImage>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace rendertest {

struct Shot {
  QString key;
  int generation;
  int page_index;
  QImage image;
  QString purpose;
};

// Collects imageReady from any thread (direct connection).
class Shots {
public:
  explicit Shots(RenderWorker& worker) {
    QObject::connect(
        &worker, &RenderWorker::imageReady, &worker,
        [this](const QString& key, int gen, int page, const QImage& img, const QString& purpose) {
          {
            std::lock_guard<std::mutex> lock(m_);
            shots_.push_back({key, gen, page, img, purpose});
          }
          cv_.notify_all();
        },
        Qt::DirectConnection);
  }
  // Waits (up to a generous bound) until an image with this key and generation arrived.
  bool wait_for(const QString& key, int generation) {
    std::unique_lock<std::mutex> lock(m_);
    return cv_.wait_for(lock, std::chrono::seconds(60), [&] {
      for (const Shot& s : shots_)
        if (s.key == key && s.generation == generation)
          return true;
      return false;
    });
  }
  std::vector<Shot> all() {
    std::lock_guard<std::mutex> lock(m_);
    return shots_;
  }

private:
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<Shot> shots_;
};

// Waits until `pred` holds, polling, up to a generous bound.
inline bool eventually(const std::function<bool()>& pred) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Runs the worker's loop on its own thread; stops and joins it at the end of the scope.
class WorkerThread {
public:
  explicit WorkerThread(RenderWorker& w) : w_(w), t_([&w] { w.run(); }) {}
  ~WorkerThread() {
    w_.stop();
    t_.join();
  }

private:
  RenderWorker& w_;
  std::thread t_;
};

} // namespace rendertest
