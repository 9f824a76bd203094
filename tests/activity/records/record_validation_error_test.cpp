#include "tessaryn/activity/records/record_validation_error.hpp"

#include <gtest/gtest.h>

namespace tessaryn {
namespace {

using Error = ActivityRecordValidationError;

TEST(ActivityRecordValidationError, WritesEachCaseAsOneSentence) {
  EXPECT_STREQ(Error::limitExceeded("observation 2 text characters", 2001, 2000).what(),
               "Activity observation 2 text characters exceeds its limit (2001; maximum 2000).");
  EXPECT_STREQ(Error::nonFiniteTimestamp("period start").what(), "Activity period start timestamp is not finite.");
  EXPECT_STREQ(Error::invalidMetadata("work context").what(), "Activity work context is outside its supported ranges.");
  EXPECT_STREQ(Error::noObservations().what(), "Activity period has no observations.");
  EXPECT_STREQ(Error::reversedPeriod().what(),
               "Activity period ends before it starts. Observation timestamps need ordering.");
}

TEST(ActivityRecordValidationError, EqualsTheSameCaseWithTheSamePayload) {
  EXPECT_EQ(Error::limitExceeded("observation count", 65, 64), Error::limitExceeded("observation count", 65, 64));
  EXPECT_NE(Error::limitExceeded("observation count", 65, 64), Error::limitExceeded("observation count", 66, 64));
  EXPECT_NE(Error::invalidMetadata("x"), Error::nonFiniteTimestamp("x"));
}

}  // namespace
}  // namespace tessaryn
