/*
 * Checks that SetCurrentThreadPriority changes the scheduling of the calling thread only, and that
 * a thread without the privilege to raise its priority keeps it. CurrentThreadScheduling reads the
 * policy and nice value of the thread it runs on. SchedulingOnFreshThread sets a priority on a new
 * thread and reads it back there, so the test's main thread keeps its own scheduling. The refusal
 * test runs in a child process, because it lowers limits and drops root in ways the test process
 * could not undo.
 */
#include "platform/thread_priority.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "support/child_process.h"

namespace korvex::platform {
namespace {

struct Scheduling {
  int policy;
  int nice;
};

// getpriority can return -1 as a real nice value, so errno is cleared first and checked afterwards
// to tell a failure from that value. With a thread id, Linux reports that thread's own nice value,
// and sched_getscheduler(0) reports the calling thread's policy.
Scheduling CurrentThreadScheduling() {
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
  EXPECT_EQ(errno, 0);
  return {::sched_getscheduler(0), nice};
}

// Sets the priority on a fresh thread and returns that thread's scheduling afterwards.
Scheduling SchedulingOnFreshThread(TThreadPriority priority) {
  // A policy of -1 matches no case, so a worker that never stores its result fails every
  // comparison.
  Scheduling result{-1, 0};
  std::thread worker([&] {
    EXPECT_TRUE(SetCurrentThreadPriority(priority));
    result = CurrentThreadScheduling();
  });
  worker.join();
  return result;
}

TEST(ThreadPriorityTest, LowerStepsChangeOnlyTheCallingThread) {
  const Scheduling main_before = CurrentThreadScheduling();
  struct Case {
    TThreadPriority priority;
    int policy;
    int nice;
  };
  const Case cases[] = {
      {TThreadPriority::tpLowest, SCHED_OTHER, 10},
      {TThreadPriority::tpLower, SCHED_OTHER, 5},
      {TThreadPriority::tpNormal, SCHED_OTHER, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.priority));
    // Each case runs on a new thread, which starts from the main thread's scheduling and not from
    // the case before it.
    const Scheduling got = SchedulingOnFreshThread(c.priority);
    EXPECT_EQ(got.policy, c.policy);
    EXPECT_EQ(got.nice, c.nice);
  }
  // Only the policy is checked for tpIdle; its nice value is not part of this expectation.
  EXPECT_EQ(SchedulingOnFreshThread(TThreadPriority::tpIdle).policy, SCHED_IDLE);

  // An unchanged main thread after all the cases shows that each call acted only on its own worker
  // thread.
  const Scheduling main_after = CurrentThreadScheduling();
  EXPECT_EQ(main_after.policy, main_before.policy);
  EXPECT_EQ(main_after.nice, main_before.nice);
}

// Without the privilege to raise it, an idle thread stays idle: the request fails and changes
// nothing. RLIMIT_NICE 1 lets the thread leave SCHED_IDLE at nice 19 but not lower its nice.
TEST(ThreadPriorityTest, RefusedRaiseKeepsThePriority) {
  // Each request starts from idle at nice 19, so both values ask for more than the thread has.
  for (TThreadPriority raise : {TThreadPriority::tpHigher, TThreadPriority::tpLowest}) {
    SCOPED_TRACE(static_cast<int>(raise));
    const int status = testing::RunInChild([raise] {
      rlimit nice_limit{};
      if (::getrlimit(RLIMIT_NICE, &nice_limit) != 0) return 2;
      nice_limit.rlim_cur = 1;
      // setrlimit rejects a soft limit above the hard one, so the hard limit is raised to at least
      // 1.
      if (nice_limit.rlim_max < 1) nice_limit.rlim_max = 1;
      // The limit is set before root is dropped, because an unprivileged process may not raise a
      // hard limit. Exit code 2 marks a setup the system refused, not a failure of the code under
      // test.
      if (::setrlimit(RLIMIT_NICE, &nice_limit) != 0 || !testing::BecomeUnprivileged()) return 2;
      if (!SetCurrentThreadPriority(TThreadPriority::tpIdle)) return 3;
      if (SetCurrentThreadPriority(raise)) return 4;
      if (::sched_getscheduler(0) != SCHED_IDLE) return 5;
      if (::getpriority(PRIO_PROCESS, 0) != 19) return 6;
      return 0;
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    // With setup refused, there is nothing to test on this system.
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot give up the privilege to raise";
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

}  // namespace
}  // namespace korvex::platform
