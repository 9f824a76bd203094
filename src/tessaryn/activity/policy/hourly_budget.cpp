#include "tessaryn/activity/policy/hourly_budget.hpp"

#include <cmath>

namespace tessaryn {
namespace {

constexpr double windowSeconds = 3600;
// A clock that went back by up to this much keeps the window.
constexpr double toleratedClockStepBack = 1;

}  // namespace

bool ActivityHourlyBudget::allows(std::int64_t limitSeconds, Date now) {
  const double elapsed = now - startedAt;
  if (elapsed >= windowSeconds || elapsed < -toleratedClockStepBack) {
    startedAt = now;
    usedSeconds = 0;
  }
  return static_cast<double>(limitSeconds) > usedSeconds;
}

void ActivityHourlyBudget::consume(double seconds) {
  if (seconds >= 0) usedSeconds += seconds;
}

}  // namespace tessaryn
