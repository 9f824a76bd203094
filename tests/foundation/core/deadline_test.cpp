#include "tessaryn/foundation/core/deadline.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessaryn {
namespace {

TEST(Deadline, IntervalsTooLongForTheClockNeverPass) {
  // Ten billion seconds and more overflow the clock's nanoseconds when added as they are.
  for (const double seconds : {1e10, 1e30, std::numeric_limits<double>::infinity()}) {
    const Deadline deadline = Deadline::after(seconds);
    EXPECT_FALSE(deadline.hasPassed()) << seconds;
    EXPECT_EQ(deadline.pollTimeoutMilliseconds(), -1) << seconds;
  }
  const Deadline year = Deadline::after(365.25 * 86400);
  EXPECT_FALSE(year.hasPassed());
  EXPECT_NEAR(year.remainingSeconds(), 365.25 * 86400, 60);
}

TEST(Deadline, EmptyOrMeaninglessIntervalsHaveAlreadyPassed) {
  for (const double seconds : {0.0, -1.0, -1e30, -std::numeric_limits<double>::infinity(), std::nan("")}) {
    const Deadline deadline = Deadline::after(seconds);
    EXPECT_TRUE(deadline.hasPassed()) << seconds;
    EXPECT_EQ(deadline.pollTimeoutMilliseconds(), 0) << seconds;
  }
}

}  // namespace
}  // namespace tessaryn
