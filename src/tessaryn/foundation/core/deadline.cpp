#include "tessaryn/foundation/core/deadline.hpp"

#include <climits>
#include <cmath>

namespace tessaryn {

Deadline Deadline::after(double seconds) {
  const auto now = Clock::now();
  // NaN compares false with everything, so it lands here and counts as passed.
  if (!(seconds > 0)) return Deadline(now);
  if (seconds > longestInterval) return never();
  return Deadline(now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
}

int Deadline::pollTimeoutMilliseconds() const {
  if (at_ == Clock::time_point::max()) return -1;
  const double milliseconds = std::ceil(remainingSeconds() * 1000);
  return milliseconds >= INT_MAX ? INT_MAX : static_cast<int>(milliseconds);
}

}  // namespace tessaryn
