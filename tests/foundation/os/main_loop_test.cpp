#include "tessaryn/foundation/os/main_loop.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/foundation/os/process_ending_watch.hpp"
#include "tessaryn/foundation/os/process_pipe.hpp"

namespace tessaryn {
namespace {

// Stops a loop that would otherwise run forever when the behaviour under test fails.
class Watchdog {
 public:
  explicit Watchdog(MainLoop& loop)
      : id_(loop.addTimer(20, [&loop] {
          ADD_FAILURE() << "the loop was still running after 20 s";
          loop.stop();
        })) {}
  MainLoop::TimerID id() const { return id_; }

 private:
  MainLoop::TimerID id_;
};

TEST(MainLoop, RunsPostedWorkInOrderOnItsOwnThread) {
  MainLoop loop;
  Watchdog watchdog(loop);
  std::vector<int> order;
  std::thread::id loopThread;
  std::jthread poster([&] {
    for (int i = 0; i < 100; ++i) loop.post([&order, i] { order.push_back(i); });
    loop.post([&] {
      loopThread = std::this_thread::get_id();
      loop.stop();
    });
  });
  loop.run();
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
  EXPECT_EQ(loopThread, std::this_thread::get_id());
}

TEST(MainLoop, StopLeavesLaterWorkQueuedForTheNextRun) {
  MainLoop loop;
  int ran = 0;
  loop.post([&] {
    ++ran;
    loop.stop();
  });
  loop.post([&] {
    ++ran;
    loop.stop();
  });
  loop.run();
  EXPECT_EQ(ran, 1);
  loop.run();
  EXPECT_EQ(ran, 2);
}

TEST(MainLoop, RunsTimersOnceOrRepeatedlyUntilCancelled) {
  MainLoop loop;
  Watchdog watchdog(loop);
  int ticks = 0;
  bool onceRan = false;
  const auto neverRuns = loop.addTimer(0.01, [] { ADD_FAILURE() << "a cancelled timer ran"; });
  loop.cancelTimer(neverRuns);
  loop.addTimer(0.02, [&] { onceRan = true; });
  MainLoop::TimerID repeating = 0;
  repeating = loop.addRepeatingTimer(0.01, [&] {
    if (++ticks == 5) {
      loop.cancelTimer(repeating);
      loop.addTimer(0.05, [&loop] { loop.stop(); });
    }
  });
  loop.run();
  EXPECT_EQ(ticks, 5);
  EXPECT_TRUE(onceRan);
}

TEST(MainLoop, TimersTooFarOffForTheClockNeverComeDue) {
  MainLoop loop;
  Watchdog watchdog(loop);
  for (const double seconds : {1e10, 1e30}) {
    loop.addTimer(seconds, [seconds] { ADD_FAILURE() << "a timer " << seconds << " s off ran"; });
    loop.addRepeatingTimer(seconds, [seconds] { ADD_FAILURE() << "a timer every " << seconds << " s ran"; });
  }
  loop.addTimer(0.05, [&loop] { loop.stop(); });
  loop.run();
}

TEST(MainLoop, WatchesADescriptorUntilUnwatched) {
  MainLoop loop;
  Watchdog watchdog(loop);
  Pipe pipe = openPipe();
  int seen = 0;
  MainLoop::WatchID watch = 0;
  watch = loop.watchReadable(pipe.readEnd.get(), [&] {
    char byte = 0;
    ASSERT_EQ(::read(pipe.readEnd.get(), &byte, 1), 1);
    if (++seen == 2) {
      loop.unwatch(watch);
      loop.stop();
    }
  });
  std::jthread writer([&] {
    for (int i = 0; i < 3; ++i) writeToPipe(pipe.writeEnd.get(), "x");
  });
  loop.run();
  EXPECT_EQ(seen, 2);
}

TEST(MainLoop, AnExceptionFromWorkLeavesRun) {
  MainLoop loop;
  loop.post([] { throw std::runtime_error("work failed"); });
  EXPECT_THROW(loop.run(), std::runtime_error);
  loop.post([&loop] { loop.stop(); });
  loop.run();
}

// A child of this test that only waits; it stands in for a parent that can be made to exit.
pid_t startSleeper() {
  const char* const argv[] = {"/bin/sleep", "1000", nullptr};
  const char* const envp[] = {nullptr};
  pid_t pid = 0;
  EXPECT_EQ(
      posix_spawn(&pid, "/bin/sleep", nullptr, nullptr, const_cast<char* const*>(argv), const_cast<char* const*>(envp)),
      0);
  return pid;
}

TEST(ProcessEndingWatch, ReportsTerminationSignalsAndRestoresTheAction) {
  struct sigaction before{};
  sigaction(SIGTERM, nullptr, &before);
  std::vector<ProcessEnding> endings;
  {
    MainLoop loop;
    Watchdog watchdog(loop);
    ProcessEndingWatch watch(loop, {.terminationSignal = true, .parentExit = false, .parent = std::nullopt},
                             [&](ProcessEnding ending) {
                               endings.push_back(ending);
                               if (endings.size() == 2) loop.stop();
                             });
    EXPECT_THROW(ProcessEndingWatch(loop, {}, [](ProcessEnding) {}), std::logic_error);
    ::raise(SIGTERM);
    ::raise(SIGTERM);
    loop.run();
  }
  EXPECT_EQ(endings, (std::vector{ProcessEnding::terminationSignal, ProcessEnding::terminationSignal}));
  struct sigaction after{};
  sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST(ProcessEndingWatch, ReportsTheParentsExit) {
  const pid_t parent = startSleeper();
  MainLoop loop;
  Watchdog watchdog(loop);
  std::vector<ProcessEnding> endings;
  ProcessEndingWatch watch(loop, {.terminationSignal = false, .parentExit = true, .parent = parent},
                           [&](ProcessEnding ending) {
                             endings.push_back(ending);
                             loop.addTimer(0.05, [&loop] { loop.stop(); });
                           });
  loop.post([parent] { ::kill(parent, SIGKILL); });
  loop.run();
  EXPECT_EQ(endings, std::vector{ProcessEnding::parentExited});
  ::waitpid(parent, nullptr, 0);
}

TEST(ProcessEndingWatch, ReportsAParentGoneBeforeTheWatch) {
  const pid_t parent = startSleeper();
  ::kill(parent, SIGKILL);
  // Ended but not reaped, so the number cannot name another process meanwhile.
  siginfo_t info{};
  ::waitid(P_PID, static_cast<id_t>(parent), &info, WEXITED | WNOWAIT);
  MainLoop loop;
  Watchdog watchdog(loop);
  std::vector<ProcessEnding> endings;
  ProcessEndingWatch watch(loop, {.terminationSignal = false, .parentExit = true, .parent = parent},
                           [&](ProcessEnding ending) {
                             endings.push_back(ending);
                             loop.stop();
                           });
  loop.run();
  EXPECT_EQ(endings, std::vector{ProcessEnding::parentAlreadyGone});
  ::waitpid(parent, nullptr, 0);
}

}  // namespace
}  // namespace tessaryn
