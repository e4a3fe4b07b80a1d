// Parts of a range done by forked copies of the process: every part once, in order, with the
// lock usable in the copies; a copy that throws or dies has its part done here again; what
// the work throws here reaches the caller and no copy is left behind.
#include "core/platform/forked_parts.h"

#include <QString>
#include <gtest/gtest.h>

#include <stdexcept>

#ifndef Q_OS_WIN
#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

std::recursive_mutex test_lock;

QByteArray range_text(int a, int b) { return QByteArray::number(a) + '-' + QByteArray::number(b); }

#ifndef Q_OS_WIN
// True when this process has no child left (neither running nor unreaped).
bool no_children() { return ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD; }
#endif

} // namespace

TEST(ForkedParts, EveryPartOnceInOrderWithTheLockUsable) {
  struct Case {
    int first, last, parts;
    std::vector<QByteArray> expected;
  };
  for (const Case& c : std::vector<Case>{
           {0, 9, 3, {"0-3", "4-7", "8-9"}},
           {5, 5, 4, {"5-5"}},
           {0, 2, 8, {"0-0", "1-1", "2-2"}},
           {0, 99, 1, {"0-99"}},
           {3, 2, 2, {}},
       }) {
    std::lock_guard<std::recursive_mutex> held(test_lock);
    const std::vector<QByteArray> got =
        forked_parts::run(c.first, c.last, c.parts, test_lock, [](int a, int b) {
          // In a copy as here, the lock can be taken again by the thread that runs the work.
          std::lock_guard<std::recursive_mutex> again(test_lock);
          return range_text(a, b);
        });
    EXPECT_EQ(got, c.expected) << c.first << ".." << c.last << " in " << c.parts;
  }
#ifndef Q_OS_WIN
  EXPECT_TRUE(no_children());
#endif
}

#ifndef Q_OS_WIN
TEST(ForkedParts, ACopyThatFailsHasItsPartDoneHere) {
  const pid_t here = ::getpid();
  int done_here = 0;
  std::lock_guard<std::recursive_mutex> held(test_lock);
  const std::vector<QByteArray> got =
      forked_parts::run(0, 39, 4, test_lock, [&](int a, int b) -> QByteArray {
        if (::getpid() != here) {
          if (a == 10)
            throw std::runtime_error("a copy's failure");
          if (a == 20)
            ::_exit(3); // dies without sending
        } else {
          ++done_here;
        }
        return range_text(a, b);
      });
  EXPECT_EQ(got, (std::vector<QByteArray>{"0-9", "10-19", "20-29", "30-39"}));
  EXPECT_EQ(done_here, 3); // its own part and the two that failed
  EXPECT_TRUE(no_children());
}

TEST(ForkedParts, WhatTheWorkThrowsHereReachesTheCallerAndNoCopyIsLeft) {
  const pid_t here = ::getpid();
  std::lock_guard<std::recursive_mutex> held(test_lock);
  EXPECT_THROW(forked_parts::run(0, 29, 3, test_lock,
                                 [&](int a, int b) -> QByteArray {
                                   if (::getpid() == here)
                                     throw std::invalid_argument("page unreadable");
                                   ::sleep(30); // a copy still at work is stopped
                                   return range_text(a, b);
                                 }),
               std::invalid_argument);
  EXPECT_TRUE(no_children());
}
#endif

TEST(ForkedParts, PartsFollowTheItemsAndTheCores) {
  EXPECT_EQ(forked_parts::auto_parts(10, 40, 8), 1);
  EXPECT_EQ(forked_parts::auto_parts(0, 40, 8), 1);
  EXPECT_GE(forked_parts::auto_parts(500, 40, 8), 1);
  EXPECT_LE(forked_parts::auto_parts(500, 40, 8), 8);
  EXPECT_LE(forked_parts::auto_parts(100000, 40, 3), 3);
}
