#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "tessaryn/foundation/core/date.hpp"

namespace tessaryn {

/// The length of a diary's period. Periods are aligned to the epoch in UTC, so a daily period runs
/// from 00:00 UTC to the next 00:00 UTC whatever the user's time zone.
enum class ActivityDiaryLevel { tenMinutes, day };

constexpr auto codingNames(ActivityDiaryLevel) {
  return std::to_array<std::pair<ActivityDiaryLevel, std::string_view>>(
      {{ActivityDiaryLevel::tenMinutes, "10min"}, {ActivityDiaryLevel::day, "day"}});
}

/// Every level, shortest first.
inline constexpr auto allActivityDiaryLevels = std::to_array({ActivityDiaryLevel::tenMinutes, ActivityDiaryLevel::day});

/// "10min" or "day", as the level travels.
constexpr std::string_view rawValue(ActivityDiaryLevel level) {
  return level == ActivityDiaryLevel::day ? "day" : "10min";
}

/// 600 or 86400 seconds.
constexpr double periodSeconds(ActivityDiaryLevel level) { return level == ActivityDiaryLevel::day ? 86400 : 600; }

/// "10 minutes" or "Daily".
constexpr std::string_view title(ActivityDiaryLevel level) {
  return level == ActivityDiaryLevel::day ? "Daily" : "10 minutes";
}

/// The start of the period that holds `date`: a whole multiple of the period's length after the epoch.
Date periodStart(ActivityDiaryLevel level, Date date);

/// The raw value, "-" and the period start in whole seconds since the epoch ("10min-1767225000",
/// "day--86400"); the raw value and "-invalid" when the start is not finite or lies 10^12 seconds
/// or more from the epoch.
std::string periodID(ActivityDiaryLevel level, Date date);

}  // namespace tessaryn
