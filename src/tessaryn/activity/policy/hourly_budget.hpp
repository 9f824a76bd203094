#pragma once

#include <boost/describe.hpp>
#include <cstdint>

#include "tessaryn/foundation/core/date.hpp"

namespace tessaryn {

/// Time spent on budgeted work within the current one-hour window. Call `allows` before a piece
/// of work (it also rolls the window) and `consume` with the work's elapsed time after it.
struct ActivityHourlyBudget {
  Date startedAt = Date::distantPast();  ///< So that the first check opens the first window.
  double usedSeconds = 0;

  /// Whether `limitSeconds` is still above the time used. A window an hour old, or one that the
  /// clock moved more than a second behind, starts over first.
  bool allows(std::int64_t limitSeconds, Date now);

  /// Adds the seconds; a negative or not-a-number amount adds nothing.
  void consume(double seconds);

  bool operator==(const ActivityHourlyBudget&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityHourlyBudget, (), (startedAt, usedSeconds))

}  // namespace tessaryn
