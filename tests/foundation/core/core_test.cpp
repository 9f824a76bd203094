#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/present.hpp"
#include "tessaryn/foundation/core/base64.hpp"
#include "tessaryn/foundation/core/bytes.hpp"
#include "tessaryn/foundation/core/checked_number.hpp"
#include "tessaryn/foundation/core/describe.hpp"
#include "tessaryn/foundation/core/hash_combine.hpp"
#include "tessaryn/foundation/core/sha256.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/core/time_zone.hpp"
#include "tessaryn/foundation/core/uuid.hpp"

namespace tessaryn {
namespace {

TEST(TessarynError, ReadsAsPrefixAndPayload) {
  const auto id = testing::present(Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
  const struct {
    TessarynError error;
    TessarynError::Kind kind;
    const char* text;
  } cases[] = {
      {TessarynError::notFound(id), TessarynError::Kind::notFound,
       "Transcript not found: E621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
      {TessarynError::invalidAudio("Too short."), TessarynError::Kind::invalidAudio, "Invalid audio: Too short."},
      {TessarynError::engineFailed("No speech."), TessarynError::Kind::engineFailed,
       "Transcription failed: No speech."},
      {TessarynError::destinationFailed("Disk full."), TessarynError::Kind::destinationFailed,
       "Export failed: Disk full."},
      {TessarynError::configuration(""), TessarynError::Kind::configuration, "Configuration error: "},
      {TessarynError::permissionDenied("No."), TessarynError::Kind::permissionDenied, "Permission denied: No."},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(test.error.kind(), test.kind) << test.text;
    EXPECT_STREQ(test.error.what(), test.text);
    EXPECT_EQ(describe(test.error), test.text);
  }
  EXPECT_EQ(*TessarynError::notFound(id).transcriptID(), id);
  EXPECT_EQ(TessarynError::engineFailed("No speech.").message(), "No speech.");
  EXPECT_NE(TessarynError::configuration("a"), TessarynError::configuration("b"));
  EXPECT_NE(TessarynError::engineFailed("a"), TessarynError::destinationFailed("a"));
  EXPECT_EQ(TessarynError::configuration("a"), TessarynError::configuration("a"));
}

TEST(Uuid, ParsesEitherCaseAndWritesUpperCase) {
  const auto id = testing::present(Uuid::parse("e621e1f8-C36C-495a-93fc-0c247a3e6e5f"));
  EXPECT_EQ(id.text(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  EXPECT_EQ(id.lowercaseText(), "e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
  for (const char* bad : {"", "e621e1f8c36c495a93fc0c247a3e6e5f", "e621e1f8-c36c-495a-93fc-0c247a3e6e5g",
                          "e621e1f8-c36c-495a-93fc_0c247a3e6e5f", "{e621e1f8-c36c-495a-93fc-0c247a3e6e5}"}) {
    EXPECT_FALSE(Uuid::parse(bad)) << bad;
  }
  const Uuid fresh = Uuid::random();
  EXPECT_EQ(fresh.text()[14], '4');
  EXPECT_NE(fresh, Uuid::random());
}

TEST(Sha256, MatchesKnownDigests) {
  EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  Sha256 pieces;
  pieces.update("ab");
  pieces.update("c");
  EXPECT_EQ(hexText(pieces.finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Base64, RoundTripsAndRefusesLooseText) {
  for (const std::string& bytes :
       std::vector<std::string>{"", "f", "fo", "foo", "foob", std::string("\0\xff\x10", 3)}) {
    EXPECT_EQ(base64Decode(base64Encode(bytes)), bytes);
  }
  EXPECT_EQ(base64Encode("foob"), "Zm9vYg==");
  for (const char* bad : {"Zm9", "Zm9v\n", "Zm=v", "Z===", "Zm9vYg=a", "Zm9v Yg=="}) {
    EXPECT_FALSE(base64Decode(bad)) << bad;
  }
}

TEST(Bytes, HoldsAnyByteAndTravelsAsBase64) {
  const Bytes bytes(std::string("\0\xff\x10", 3));
  EXPECT_EQ(bytes.size(), 3u);
  EXPECT_EQ(bytes.base64Text(), "AP8Q");
  EXPECT_EQ(Bytes::fromBase64("AP8Q"), bytes);
  EXPECT_FALSE(Bytes::fromBase64("AP8"));
  EXPECT_LT(Bytes(std::string("\x01")), Bytes(std::string("\xff")));
}

TEST(CheckedNumber, SaturatesAndChecks) {
  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  constexpr auto min = std::numeric_limits<std::int64_t>::min();
  EXPECT_EQ(saturatingAdd<std::int64_t>(max, 1), max);
  EXPECT_EQ(saturatingAdd<std::int64_t>(min, -1), min);
  EXPECT_EQ(saturatingMultiply<std::int64_t>(max, -2), min);
  EXPECT_FALSE(checkedAdd<int>(std::numeric_limits<int>::max(), 1));
  EXPECT_EQ(exactInteger<std::int32_t>(2147483647.0), 2147483647);
  EXPECT_FALSE(exactInteger<std::int32_t>(2147483648.0));
  EXPECT_FALSE(exactInteger<std::int64_t>(9223372036854775808.0));
  EXPECT_FALSE(exactInteger<int>(1.5));
  EXPECT_FALSE(exactInteger<int>(std::nan("")));
}

TEST(HashCombine, DependsOnEachFieldAndTheirOrder) {
  const std::string a = "a";
  const std::string b = "b";
  EXPECT_EQ(hashOfFields(a, 1, b), hashOfFields(a, 1, b));
  EXPECT_NE(hashOfFields(a, b), hashOfFields(b, a));
  EXPECT_NE(hashOfFields(a, 1), hashOfFields(a, 2));
}

TEST(TimeZone, RefusesNamesThatArePaths) {
  for (const char* name : {"/etc/passwd", "../../etc/passwd", "Europe/../../x", "Europe//Berlin", "", "a b"}) {
    EXPECT_FALSE(TimeZone::named(name)) << name;
  }
  const auto berlin = testing::present(TimeZone::named("Europe/Berlin"));
  const Date summer = testing::present(parseISO8601("2024-07-01T22:30:00Z"));
  EXPECT_EQ(berlin.dayKey(summer), "2024-07-02");
  EXPECT_EQ(berlin.utcOffsetSeconds(summer), 7200);
  EXPECT_EQ(iso8601Text(berlin.startOfDay(summer)), "2024-07-01T22:00:00.000Z");
  EXPECT_EQ(TimeZone::utc().dayKey(summer), "2024-07-01");
}

TEST(TimeZone, CountingForwardStepsPastASkippedReading) {
  const auto santiago = testing::present(TimeZone::named("America/Santiago"));
  const auto berlin = testing::present(TimeZone::named("Europe/Berlin"));
  const struct {
    const TimeZone& zone;
    CivilDateTime time;
    const char* earlier;
    const char* forward;
  } cases[] = {
      // Midnight of 2024-09-08 is skipped: the day begins at 01:00, UTC-3.
      {santiago, {{2024, 9, 8}, 0, 0, 0}, "2024-09-08T03:00:00.000Z", "2024-09-08T04:00:00.000Z"},
      {santiago, {{2024, 9, 8}, 0, 30, 0}, "2024-09-08T03:30:00.000Z", "2024-09-08T04:30:00.000Z"},
      // 02:30 of 2026-10-25 happens twice; both take the first.
      {berlin, {{2026, 10, 25}, 2, 30, 0}, "2026-10-25T00:30:00.000Z", "2026-10-25T00:30:00.000Z"},
      {berlin, {{2026, 7, 1}, 12, 0, 0}, "2026-07-01T10:00:00.000Z", "2026-07-01T10:00:00.000Z"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(iso8601Text(test.zone.date(test.time)), test.earlier) << test.earlier;
    EXPECT_EQ(iso8601Text(test.zone.dateMovingPastGaps(test.time)), test.forward) << test.forward;
  }
}

// A day ends at the first instant of the next date, whichever side of a midnight a gap falls.
TEST(TimeZone, TheNextDayStartsAtItsMidnightOrJustPastAGapThere) {
  const auto beirut = testing::present(TimeZone::named("Asia/Beirut"));
  const auto santiago = testing::present(TimeZone::named("America/Santiago"));
  const struct {
    const TimeZone& zone;
    const char* within;
    const char* next;
  } cases[] = {
      // 2024-03-31 in Beirut begins at 01:00 (+03), its midnight skipped; the next begins at 00:00.
      {beirut, "2024-03-30T22:00:00Z", "2024-03-31T21:00:00.000Z"},
      {beirut, "2024-03-31T20:59:59Z", "2024-03-31T21:00:00.000Z"},
      // 2024-09-08 in Santiago begins at 01:00 (-03): the day before ends there.
      {santiago, "2024-09-07T04:00:00Z", "2024-09-08T04:00:00.000Z"},
      {santiago, "2024-09-07T12:00:00Z", "2024-09-08T04:00:00.000Z"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(iso8601Text(test.zone.startOfNextDay(testing::present(parseISO8601(test.within)))), test.next)
        << test.within;
  }
}

TEST(TimeZone, ADayStartsAtItsFirstInstantEvenWhereItsMidnightWasSkipped) {
  const auto beirut = testing::present(TimeZone::named("Asia/Beirut"));
  const auto santiago = testing::present(TimeZone::named("America/Santiago"));
  const struct {
    const TimeZone& zone;
    const char* within;
    const char* start;
  } cases[] = {
      // 2024-03-31 in Beirut begins at 01:00 (+03); the day before ended there, not an hour later.
      {beirut, "2024-03-31T12:00:00Z", "2024-03-30T22:00:00.000Z"},
      {beirut, "2024-03-30T22:00:00Z", "2024-03-30T22:00:00.000Z"},
      // The day before the gap starts at its own midnight (+02).
      {beirut, "2024-03-30T21:59:59Z", "2024-03-29T22:00:00.000Z"},
      // 2024-09-08 in Santiago begins at 01:00 (-03).
      {santiago, "2024-09-08T12:00:00Z", "2024-09-08T04:00:00.000Z"},
  };
  for (const auto& test : cases) {
    const Date start = test.zone.startOfDay(testing::present(parseISO8601(test.within)));
    EXPECT_EQ(iso8601Text(start), test.start) << test.within;
    EXPECT_EQ(test.zone.dayKey(start), test.zone.dayKey(testing::present(parseISO8601(test.within)))) << test.within;
  }
}

}  // namespace
}  // namespace tessaryn
