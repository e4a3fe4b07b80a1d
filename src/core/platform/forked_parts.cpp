/*
 * Splits an inclusive range into consecutive parts and computes them in parallel through forked
 * copies, each joined to the parent by its own pipe. The parent works out the first part itself,
 * then polls the pipes and gathers bytes until each one closes or stalls. Only then does it reap
 * the copies, and a part counts only if its copy exited with code 0. A part without such a result
 * is worked out again in the parent, so results stay in range order.
 */
#include "core/platform/forked_parts.h"

#include <QtGlobal>

#include <algorithm>
#include <new>
#include <thread>
#include <utility>

#ifndef Q_OS_WIN
#include <cerrno>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace forked_parts {
namespace {

std::vector<std::pair<int, int>> ranges_of(int first, int last, int parts) {
  const int count = last - first + 1;
  std::vector<std::pair<int, int>> out;
  if (count <= 0)
    return out;
  parts = std::clamp(parts, 1, count);
  // Rounded up, so there can be fewer ranges than parts: 1 to 5 in 4 parts gives 2 per range,
  // hence 1-2, 3-4 and 5-5.
  const int per = (count + parts - 1) / parts;
  for (int a = first; a <= last; a += per)
    out.emplace_back(a, std::min(last, a + per - 1));
  return out;
}

#ifndef Q_OS_WIN
// A copy no longer wanted: killed and reaped.
struct Child {
  pid_t pid = -1;
  int fd = -1;
  QByteArray data;
  bool open = false; // still sending
  // Can be called again harmlessly, since the descriptor and pid are reset to -1 once dealt with.
  void end() {
    if (fd >= 0)
      ::close(fd);
    fd = -1;
    open = false;
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    pid = -1;
  }
  // Whether it ended well after sending everything (reaped here).
  bool succeeded() {
    // Covers parts that were never forked and copies already ended after a stall.
    if (pid <= 0)
      return false;
    int status = 0;
    pid_t got;
    while ((got = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    pid = -1;
    return got > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};

struct Children {
  std::vector<Child> list;
  // Also runs when work throws in the parent, so no copy or descriptor outlives the call.
  ~Children() {
    for (Child& c : list)
      c.end();
  }
};

bool write_all(int fd, const QByteArray& data) {
  qsizetype done = 0;
  while (done < data.size()) {
    // A pipe may take only part of the data, so the loop resumes at the first unsent byte.
    const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += n;
  }
  return true;
}

// In the copy: never returns.
[[noreturn]] void run_copy(int fd, std::recursive_mutex& lock,
                           const std::function<QByteArray(int, int)>& work, int a, int b) {
  // The copy has only this thread: the lock it inherited belongs to a thread id that is not
  // its own, so it gets a fresh one.
  new (&lock) std::recursive_mutex();
  int code = 1;
  try {
    std::lock_guard<std::recursive_mutex> held(lock);
    if (write_all(fd, work(a, b)))
      code = 0;
  } catch (...) {
  }
  ::_exit(code); // nothing of the parent's to tear down or flush
}
#endif

} // namespace

int auto_parts(int items, int per_part, int most) {
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // With 100 items, 30 per part, 8 cores and a most of 4 this gives 3; 10 items give 0, raised to
  // 1.
  return std::clamp(items / std::max(1, per_part), 1, std::max(1, std::min(cores, most)));
}

std::vector<QByteArray> run(int first, int last, int parts, std::recursive_mutex& lock,
                            const std::function<QByteArray(int first, int last)>& work) {
  const std::vector<std::pair<int, int>> ranges = ranges_of(first, last, parts);
  std::vector<QByteArray> out(ranges.size());
  if (ranges.empty())
    return out;
#ifdef Q_OS_WIN
  for (size_t k = 0; k < ranges.size(); ++k)
    out[k] = work(ranges[k].first, ranges[k].second);
  return out;
#else
  Children children;
  children.list.resize(ranges.size());
  for (size_t k = 1; k < ranges.size(); ++k) {
    int fds[2];
    if (::pipe(fds) != 0)
      continue; // this part runs here
    // The parent closes its write end before the next fork, so no later copy inherits it and end
    // of data shows once this copy exits.
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      run_copy(fds[1], lock, work, ranges[k].first, ranges[k].second);
    }
    ::close(fds[1]);
    if (pid < 0) {
      ::close(fds[0]);
      continue;
    }
    children.list[k].pid = pid;
    children.list[k].fd = fds[0];
    children.list[k].open = true;
  }

  out[0] = work(ranges[0].first, ranges[0].second);

  // Every copy's pipe read as it comes (a copy blocks once its pipe is full).
  constexpr int STALL_MS = 60000;
  for (;;) {
    std::vector<pollfd> waiting;
    std::vector<size_t> which;
    for (size_t k = 1; k < children.list.size(); ++k)
      if (children.list[k].open) {
        waiting.push_back({children.list[k].fd, POLLIN, 0});
        which.push_back(k);
      }
    if (waiting.empty())
      break;
    // The timeout restarts with every poll, so it expires only when all the open pipes have been
    // silent for the full minute.
    const int ready = ::poll(waiting.data(), nfds_t(waiting.size()), STALL_MS);
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready <= 0) {
      for (size_t k : which)
        children.list[k].end(); // stalled: its part is done here below
      break;
    }
    for (size_t i = 0; i < waiting.size(); ++i) {
      // A hang-up also sets revents, and the read then returns the remaining bytes or 0.
      if (!waiting[i].revents)
        continue;
      Child& c = children.list[which[i]];
      char buffer[65536];
      const ssize_t n = ::read(c.fd, buffer, sizeof buffer);
      if (n > 0) {
        c.data.append(buffer, n);
      } else if (n == 0 || errno != EINTR) {
        ::close(c.fd);
        c.fd = -1;
        c.open = false;
      }
    }
  }
  for (size_t k = 1; k < ranges.size(); ++k) {
    Child& c = children.list[k];
    // Waits for the exit, because a closed pipe alone does not prove that everything was sent;
    // partial data is dropped.
    if (c.succeeded())
      out[k] = std::move(c.data);
    else
      out[k] = work(ranges[k].first, ranges[k].second);
  }
  return out;
#endif
}

} // namespace forked_parts
