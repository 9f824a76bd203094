#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "tessaryn/foundation/os/process_wake_event.hpp"

namespace tessaryn {

/// The loop of the main thread: it runs posted work, timers and descriptor watches, one at a time,
/// on the thread that calls `run`. Work that must happen on the main thread goes through `post`;
/// there is no other way onto it.
///
/// Every member may be called from any thread. Work runs without the loop's lock held, so it may
/// post, add or cancel timers, watch, and stop. An exception thrown by work leaves `run`; the loop
/// keeps its state, and `run` may be called again.
class MainLoop {
 public:
  using Work = std::function<void()>;
  using TimerID = std::uint64_t;
  using WatchID = std::uint64_t;

  /// Throws std::system_error.
  MainLoop();
  ~MainLoop();
  MainLoop(const MainLoop&) = delete;
  MainLoop& operator=(const MainLoop&) = delete;

  /// Runs `work` on the loop's thread after the work posted before it.
  void post(Work work);

  /// Runs `work` once, `delaySeconds` from now on the monotonic clock.
  TimerID addTimer(double delaySeconds, Work work);
  /// Runs `work` every `intervalSeconds`, the first time one interval from now. Ticks keep their
  /// rhythm; a tick missed because the loop was busy is skipped, not run late twice.
  TimerID addRepeatingTimer(double intervalSeconds, Work work);
  /// A cancelled timer never runs again, even when it was already due. An unknown ID is ignored.
  void cancelTimer(TimerID timer);

  /// Runs `onReadable` each time the loop finds `descriptor` readable (or at its end). Readiness
  /// is level-triggered: the work must consume it, or it runs again at once. The descriptor stays
  /// the caller's and must stay open until it is unwatched.
  WatchID watchReadable(int descriptor, Work onReadable);
  void unwatch(WatchID watch);

  /// Runs the loop on the calling thread until `stop`. A stop requested before the call makes it
  /// return at once; each call consumes one request.
  void run();
  /// Makes `run` return after the work it is running; posted work not yet run stays queued.
  void stop();

 private:
  using Clock = std::chrono::steady_clock;
  struct Timer {
    Clock::time_point due;
    Clock::duration interval;  ///< Zero for a timer that runs once.
    std::shared_ptr<Work> work;
  };
  struct Watch {
    int descriptor;
    std::shared_ptr<Work> work;
  };

  bool takeStopRequest();
  void runPostedWork();
  void runDueTimers();
  void waitForEvents();
  TimerID addTimer(Clock::duration delay, Clock::duration interval, Work work);
  int pollTimeoutMilliseconds();

  std::mutex mutex_;
  std::deque<Work> posted_;
  std::map<TimerID, Timer> timers_;
  std::map<WatchID, Watch> watches_;
  std::uint64_t nextID_ = 1;
  bool stopRequested_ = false;
  WakeEvent wake_;
};

}  // namespace tessaryn
