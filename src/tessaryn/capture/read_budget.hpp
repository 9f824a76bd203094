#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>

#include "tessaryn/activity/scan/scan_safeguards.hpp"
#include "tessaryn/activity/scan/visible_text_scan.hpp"
#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/platform/desktop/call_limit.hpp"

namespace tessaryn {

/// The budget of one read of a window: the safeguards of its walk, whose time and growth of the
/// process's memory count from the moment the read began, and the stop request that ends it. Made
/// once, when the read begins, and handed to all that spends it: the desktop's calls
/// (`callLimit`), the fetching ahead and the walk (`origin`), which so end together. Nothing else
/// keeps a deadline, a stop or a memory baseline of its own for the read.
class ActivityReadBudget {
 public:
  /// How the read tells the time (seconds on the monotonic clock) and measures the process's
  /// resident memory (nothing when unknown).
  struct Measures {
    std::function<double()> uptime;
    std::function<std::optional<std::int64_t>()> residentMemory;
  };

  /// Begins the budget now: the read's time counts from the uptime now, and the growth of memory
  /// from the memory resident now.
  ActivityReadBudget(const ActivityScanSafeguards& safeguards, std::stop_token stop, Measures measures);

  const ActivityScanSafeguards& safeguards() const { return safeguards_; }
  const Measures& measures() const { return measures_; }
  /// Where the read's time and memory growth count from, for the walk (`ActivityTextCollector::scan`).
  const ActivityScanOrigin& origin() const { return origin_; }

  /// Seconds on the read's clock now, and since the read began.
  double uptime() const { return measures_.uptime(); }
  double secondsSpent() const { return uptime() - origin_.uptime; }
  /// The resident memory now, as the read measures it.
  std::optional<std::int64_t> residentMemory() const { return measures_.residentMemory(); }

  bool isStopRequested() const { return stop_.stop_requested(); }
  /// Whether the read's time is not yet spent.
  bool hasTimeLeft() const { return secondsSpent() < safeguards_.seconds; }
  /// Whether memory has grown by no more than the safeguards allow since the read began. An unknown
  /// reading, like an unknown baseline, stops nothing.
  bool isWithinGrowth() const;

  /// The bound on every desktop call of the read: none waits past the read's time, a stop ends a
  /// call in flight, and calls whose answers grow memory past the read's growth end the wait for the
  /// rest. The desktop waits by the monotonic clock, from the moment the budget began.
  desktop::CallLimit callLimit() const;
  /// A bound of `seconds` from now, with the read's stop, for the checks that close a read after
  /// its walk has spent the budget.
  desktop::CallLimit closingLimit(double seconds) const { return {Deadline::after(seconds), stop_}; }

 private:
  ActivityScanSafeguards safeguards_;
  std::stop_token stop_;
  Measures measures_;
  ActivityScanOrigin origin_;
  Deadline callDeadline_;
};

}  // namespace tessaryn
