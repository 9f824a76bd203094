#include "tessaryn/foundation/os/main_loop.hpp"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <system_error>
#include <utility>
#include <vector>

#include "tessaryn/foundation/core/deadline.hpp"

namespace tessaryn {
namespace {

// A negative or NaN interval is due at once. One longer than a century is cut to it: such a timer
// never comes due in practice, and more would overflow the clock.
std::chrono::steady_clock::duration durationOf(double seconds) {
  const double bounded = seconds > 0 ? std::min(seconds, Deadline::longestInterval) : 0;
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(bounded));
}

}  // namespace

MainLoop::MainLoop() = default;
MainLoop::~MainLoop() = default;

void MainLoop::post(Work work) {
  {
    const std::lock_guard lock(mutex_);
    posted_.push_back(std::move(work));
  }
  wake_.signal();
}

MainLoop::TimerID MainLoop::addTimer(double delaySeconds, Work work) {
  return addTimer(durationOf(delaySeconds), Clock::duration::zero(), std::move(work));
}

MainLoop::TimerID MainLoop::addRepeatingTimer(double intervalSeconds, Work work) {
  // A zero interval would make the timer due on every pass and starve everything else.
  const auto interval = std::max(durationOf(intervalSeconds), Clock::duration(std::chrono::milliseconds(1)));
  return addTimer(interval, interval, std::move(work));
}

MainLoop::TimerID MainLoop::addTimer(Clock::duration delay, Clock::duration interval, Work work) {
  TimerID id = 0;
  {
    const std::lock_guard lock(mutex_);
    id = nextID_++;
    timers_.emplace(id, Timer{Clock::now() + delay, interval, std::make_shared<Work>(std::move(work))});
  }
  wake_.signal();
  return id;
}

void MainLoop::cancelTimer(TimerID timer) {
  const std::lock_guard lock(mutex_);
  timers_.erase(timer);
}

MainLoop::WatchID MainLoop::watchReadable(int descriptor, Work onReadable) {
  WatchID id = 0;
  {
    const std::lock_guard lock(mutex_);
    id = nextID_++;
    watches_.emplace(id, Watch{descriptor, std::make_shared<Work>(std::move(onReadable))});
  }
  wake_.signal();
  return id;
}

void MainLoop::unwatch(WatchID watch) {
  {
    const std::lock_guard lock(mutex_);
    watches_.erase(watch);
  }
  wake_.signal();
}

void MainLoop::stop() {
  {
    const std::lock_guard lock(mutex_);
    stopRequested_ = true;
  }
  wake_.signal();
}

void MainLoop::run() {
  for (;;) {
    if (takeStopRequest()) return;
    runPostedWork();
    if (takeStopRequest()) return;
    runDueTimers();
    if (takeStopRequest()) return;
    waitForEvents();
  }
}

bool MainLoop::takeStopRequest() {
  const std::lock_guard lock(mutex_);
  return std::exchange(stopRequested_, false);
}

void MainLoop::runPostedWork() {
  // Only what was posted before this pass runs in it, so work that posts itself again cannot keep
  // the timers from running.
  std::size_t count = 0;
  {
    const std::lock_guard lock(mutex_);
    count = posted_.size();
  }
  for (; count > 0; --count) {
    Work work;
    {
      const std::lock_guard lock(mutex_);
      if (stopRequested_ || posted_.empty()) return;
      work = std::move(posted_.front());
      posted_.pop_front();
    }
    work();
  }
}

void MainLoop::runDueTimers() {
  const auto now = Clock::now();
  for (;;) {
    std::shared_ptr<Work> work;
    {
      const std::lock_guard lock(mutex_);
      if (stopRequested_) return;
      auto earliest = timers_.end();
      for (auto timer = timers_.begin(); timer != timers_.end(); ++timer) {
        if (timer->second.due <= now && (earliest == timers_.end() || timer->second.due < earliest->second.due)) {
          earliest = timer;
        }
      }
      if (earliest == timers_.end()) return;
      Timer& timer = earliest->second;
      work = timer.work;
      if (timer.interval == Clock::duration::zero()) {
        timers_.erase(earliest);
      } else {
        timer.due += timer.interval;
        if (timer.due <= now) timer.due = now + timer.interval;
      }
    }
    (*work)();
  }
}

int MainLoop::pollTimeoutMilliseconds() {
  if (!posted_.empty() || stopRequested_) return 0;
  if (timers_.empty()) return -1;
  auto next = Clock::time_point::max();
  for (const auto& [id, timer] : timers_) next = std::min(next, timer.due);
  const auto left = std::chrono::duration<double, std::milli>(next - Clock::now()).count();
  if (left <= 0) return 0;
  return left >= 1e9 ? 1000000000 : static_cast<int>(std::ceil(left));
}

void MainLoop::waitForEvents() {
  std::vector<pollfd> entries{{wake_.descriptor(), POLLIN, 0}};
  std::vector<WatchID> watched;
  int timeout = 0;
  {
    const std::lock_guard lock(mutex_);
    for (const auto& [id, watch] : watches_) {
      entries.push_back({watch.descriptor, POLLIN, 0});
      watched.push_back(id);
    }
    timeout = pollTimeoutMilliseconds();
  }
  if (::poll(entries.data(), entries.size(), timeout) < 0) {
    if (errno == EINTR) return;
    throw std::system_error(errno, std::generic_category(), "Could not wait in the main loop");
  }
  if (entries[0].revents != 0) wake_.clear();
  for (std::size_t index = 1; index < entries.size(); ++index) {
    if (entries[index].revents == 0) continue;
    std::shared_ptr<Work> work;
    {
      const std::lock_guard lock(mutex_);
      if (stopRequested_) return;
      const auto watch = watches_.find(watched[index - 1]);
      if (watch == watches_.end()) continue;
      work = watch->second.work;
    }
    (*work)();
  }
}

}  // namespace tessaryn
