#include "tessaryn/foundation/core/deadline.hpp"

#include <climits>
#include <cmath>

namespace tessaryn {

int Deadline::pollTimeoutMilliseconds() const {
  if (at_ == Clock::time_point::max()) return -1;
  const double milliseconds = std::ceil(remainingSeconds() * 1000);
  return milliseconds >= INT_MAX ? INT_MAX : static_cast<int>(milliseconds);
}

}  // namespace tessaryn
