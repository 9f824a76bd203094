#include "tessaryn/foundation/core/date.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "support/present.hpp"
#include "tessaryn/foundation/core/civil_day.hpp"
#include "tessaryn/foundation/core/clock.hpp"

namespace tessaryn {
namespace {

TEST(DateText, WritesUtcWithMilliseconds) {
  const Date date = testing::present(parseISO8601("2024-05-01T12:34:56.789Z"));
  EXPECT_EQ(iso8601Text(date), "2024-05-01T12:34:56.789Z");
  EXPECT_EQ(iso8601Text(Date::distantPast()), "0001-01-01T00:00:00.000Z");
  EXPECT_EQ(iso8601Text(Date::distantFuture()), "4001-01-01T00:00:00.000Z");
  EXPECT_EQ(iso8601Text(Date::fromSecondsSince1970(-0.001)), "1969-12-31T23:59:59.999Z");
}

TEST(DateText, WritesWholeSecondsWithoutRoundingUp) {
  EXPECT_EQ(iso8601SecondsText(testing::present(parseISO8601("2024-05-01T12:34:56.999Z"))), "2024-05-01T12:34:56Z");
  EXPECT_EQ(iso8601SecondsText(Date::fromSecondsSince1970(-0.001)), "1969-12-31T23:59:59Z");
  EXPECT_EQ(iso8601SecondsText(Date::distantPast()), "0001-01-01T00:00:00Z");
  EXPECT_EQ(iso8601SecondsText(Date::fromSecondsSince1970(NAN)), std::nullopt);
  EXPECT_EQ(iso8601SecondsText(Date::fromSecondsSince1970(253402300800.0)), std::nullopt);
  EXPECT_EQ(iso8601SecondsText(Date::fromSecondsSince1970(253402300799.5)), "9999-12-31T23:59:59Z");
}

TEST(DateText, ReadsOffsetsAndWholeSeconds) {
  EXPECT_EQ(parseISO8601("2024-05-01T12:34:56Z"), Date::fromSecondsSince1970(1714566896));
  EXPECT_EQ(parseISO8601("2024-05-01T12:34:56.5+02:00"), Date::fromSecondsSince1970(1714566896.5 - 7200));
  for (const char* text : {"2024-05-01", "2024-05-01 12:34:56", "2024-02-30T00:00:00Z", "2024-05-01T24:00:00Z",
                           "2024-05-01T12:34:56", "2024-05-01T12:34:56.Z", "0000-01-01T00:00:00Z",
                           // Offsets that carry the date outside the years 1 to 9999: it could not be written back.
                           "0001-01-01T00:00:00+05:00", "9999-12-31T23:00:00-05:00", "9999-12-31T23:59:59.9996Z"}) {
    EXPECT_FALSE(parseISO8601(text)) << text;
  }
  EXPECT_EQ(parseISO8601("0001-01-01T05:00:00+05:00"), Date::distantPast());
}

TEST(DateText, EveryMillisecondOfADayRoundTrips) {
  const Date midnight = testing::present(parseISO8601("2026-03-29T00:00:00Z"));
  for (int millisecond = 0; millisecond < 86'400'000; millisecond += 1) {
    const Date date = Date::fromSecondsSince1970(midnight.secondsSince1970() + millisecond / 1000.0);
    const std::string text = testing::present(iso8601Text(date));
    const Date back = testing::present(parseISO8601(text));
    ASSERT_EQ(std::llround(back.secondsSince1970() * 1000), std::llround(date.secondsSince1970() * 1000)) << text;
  }
}

TEST(DateText, RefusesWhatTextCannotHold) {
  EXPECT_FALSE(iso8601Text(Date::fromSecondsSince1970(std::numeric_limits<double>::infinity())));
  EXPECT_FALSE(iso8601Text(Date::fromSecondsSince1970(1e15)));
  EXPECT_FALSE(hasISO8601Text(Date::fromSecondsSince1970(std::nan(""))));
}

TEST(DateText, TimesFromOutsideInputGiveNoDateThatCouldNotBeStored) {
  EXPECT_EQ(dateFromOutsideSeconds(1700000000.5), Date::fromSecondsSince1970(1700000000.5));
  EXPECT_EQ(dateFromOutsideSeconds(Date::distantPast().secondsSince1970()), Date::distantPast());
  for (const double seconds : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                               std::nan(""), 1e300, -1e300, 253402300800.0, -62135596800.001}) {
    EXPECT_FALSE(dateFromOutsideSeconds(seconds)) << seconds;
  }
}

TEST(CivilDay, CountsDaysBothWaysAcrossTheCalendar) {
  for (std::int64_t days = -800'000; days <= 3'000'000; days += 997) {
    EXPECT_EQ(daysSince1970(civilDayFromDaysSince1970(days)), days);
  }
  EXPECT_EQ(daysSince1970({2000, 3, 1}), 11017);
  EXPECT_TRUE(isValidCivilDay({2000, 2, 29}));
  EXPECT_FALSE(isValidCivilDay({1900, 2, 29}));
}

TEST(SystemClock, IsRoundedToTheMillisecond) {
  const double seconds = systemClock().now().secondsSince1970();
  EXPECT_DOUBLE_EQ(seconds, std::round(seconds * 1000) / 1000);
}

}  // namespace
}  // namespace tessaryn
