#include "tessaryn/activity/diary/diary_level.hpp"

#include <cmath>
#include <cstdint>

namespace tessaryn {
namespace {

// Beyond this a start no longer names a real period, and its decimal text would stop being exact.
constexpr double largestPeriodStartSeconds = 1e12;

}  // namespace

Date periodStart(ActivityDiaryLevel level, Date date) {
  const double length = periodSeconds(level);
  return Date::fromSecondsSince1970(std::floor(date.secondsSince1970() / length) * length);
}

std::string periodID(ActivityDiaryLevel level, Date date) {
  const double start = periodStart(level, date).secondsSince1970();
  const std::string prefix = std::string(rawValue(level)) + "-";
  if (!std::isfinite(start) || std::fabs(start) >= largestPeriodStartSeconds) return prefix + "invalid";
  return prefix + std::to_string(static_cast<std::int64_t>(start));
}

}  // namespace tessaryn
