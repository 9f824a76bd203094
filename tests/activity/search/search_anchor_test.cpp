#include <gtest/gtest.h>

#include <string>

#include "support/present.hpp"
#include "support/wire_round_trip.hpp"
#include "tessaryn/activity/search/search_anchor.hpp"

namespace tessaryn {
namespace {

using testing::expectWireRoundTrip;
using testing::failsToDecode;

const std::string revision(64, 'a');
const std::string dayLink = "tessaryn://activity/day?id=2024-02-29%7CUTC&revision=" + revision + "&detail=3";

std::string link(std::string_view path, std::string_view query) {
  return "tessaryn://activity" + std::string(path) + "?" + std::string(query);
}

std::string periodQuery(std::string_view detail = "detail=5") {
  return "id=E621E1F8-C36C-495A-93FC-0C247A3E6E5F&revision=" + revision + "&" + std::string(detail);
}

TEST(ActivitySearchAnchor, LinksRoundTripEveryValidKind) {
  const ActivitySearchAnchor anchors[] = {
      {"period", "e621e1f8-c36c-495a-93fc-0c247a3e6e5f", revision, 0},
      {"day", "2024-02-29|UTC", std::string(64, 'F'), 39999},
      {"day", "2024-02-29|Etc/GMT+5", revision, 1},
      {"day", "2024-02-29|America/Argentina/Buenos_Aires", revision, 1},
      {"diary", "10min-1767225000", revision, 7},
      {"diary", "10min--600", revision, 7},
      {"diary", "10min-0", revision, 7},
  };
  for (const auto& anchor : anchors) {
    EXPECT_TRUE(anchor.validate()) << anchor.key;
    EXPECT_EQ(ActivitySearchAnchor::fromURL(anchor.url()), anchor) << anchor.url();
  }
  const ActivitySearchAnchor day{"day", "2024-02-29|UTC", revision, 3};
  EXPECT_EQ(day.url(), dayLink);
  EXPECT_EQ(std::hash<ActivitySearchAnchor>{}(day), std::hash<ActivitySearchAnchor>{}(ActivitySearchAnchor(day)));
}

TEST(ActivitySearchAnchor, ReadsItemsInAnyOrderAndDecimalDetails) {
  const struct {
    std::string query;
    std::int64_t detail;
  } accepted[] = {
      {"detail=12&revision=" + revision + "&id=E621E1F8-C36C-495A-93FC-0C247A3E6E5F", 12},
      {periodQuery("detail=+12"), 12},
      {periodQuery("detail=007"), 7},
      {periodQuery("detail=39999"), 39999},
      {periodQuery("detail=-0"), 0},
  };
  for (const auto& c : accepted) {
    const auto anchor = ActivitySearchAnchor::fromURL(link("/period", c.query));
    ASSERT_TRUE(anchor) << c.query;
    EXPECT_EQ(testing::present(anchor).detail, c.detail) << c.query;
    EXPECT_EQ(testing::present(anchor).kind, "period");
  }
}

TEST(ActivitySearchAnchor, RefusesMalformedLinks) {
  const std::string refused[] = {
      link("/period", periodQuery("detail=-1")),
      link("/period", periodQuery("detail=40000")),
      link("/period", periodQuery("detail=")),
      link("/period", periodQuery("detail")),
      link("/period", periodQuery("detail=1.0")),
      link("/period", periodQuery("detail=1e3")),
      link("/period", periodQuery("detail=99999999999999999999")),
      link("/period", periodQuery("detail=5&extra=1")),
      link("/period", periodQuery("revision=" + revision)),
      link("/period", "id=E621E1F8-C36C-495A-93FC-0C247A3E6E5F&revision=" + revision),
      link("/period", "id&revision=" + revision + "&detail=1"),
      link("/period", "id=&revision=" + revision + "&detail=1"),
      link("/day", "id=&revision=" + revision + "&detail=1"),
      link("/diary", "id=&revision=" + revision + "&detail=1"),
      link("/period", "id=E621E1F8C36C495A93FC0C247A3E6E5F&revision=" + revision + "&detail=1"),
      "tessaryn://activity/period",
      "tessaryn://activity:80/period?" + periodQuery(),
      "tessaryn://me@activity/period?" + periodQuery(),
      "tessaryn://me:pw@activity/period?" + periodQuery(),
      link("/period", periodQuery()) + "#",
      link("/period", periodQuery()) + "#top",
      "TESSARYN://activity/period?" + periodQuery(),
      "tessaryn://Activity/period?" + periodQuery(),
      link("/Period", periodQuery()),
      link("/periods", periodQuery()),
      link("/day", periodQuery()),
      link("/period", "id=E621E1F8-C36C-495A-93FC-0C247A3E6E5F&revision=" + revision.substr(1) + "&detail=1"),
      "not a link",
  };
  for (const auto& text : refused) {
    EXPECT_FALSE(ActivitySearchAnchor::fromURL(text)) << text;
  }
  EXPECT_TRUE(ActivitySearchAnchor::fromURL(link("/period", periodQuery())));
}

TEST(ActivitySearchAnchor, ChecksDayKeys) {
  const struct {
    const char* key;
    bool valid;
  } cases[] = {
      {"2024-02-29|UTC", true},
      {"2024-02-29|Europe/Berlin", true},
      {"2023-02-29|UTC", false},
      {"2024-2-29|UTC", false},
      {"2024-02-29", false},
      {"2024-02-29|UTC|x", false},
      {"2024-02-29|Mars/Olympus", false},
      {"2024-02-29|", false},
      {"2024-13-01|UTC", false},
      {"0000-01-01|UTC", false},
      {"2024/02/29|UTC", false},
      {"+024-02-29|UTC", false},
      {"2024-02-29|../etc/passwd", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ActivitySearchAnchor::isValidDayKey(c.key), c.valid) << c.key;
  }
}

TEST(ActivitySearchAnchor, ChecksTenMinuteKeys) {
  const struct {
    const char* key;
    bool valid;
  } cases[] = {
      {"10min-1767225000", true},
      {"10min-1767225001", false},
      {"10min-01767225000", false},
      {"10min-+1767225000", false},
      {"10min-1767225000.0", false},
      {"10min-1.767225e9", false},
      {"10min--600", true},
      {"10min--0", false},
      {"10min-999999999600", true},
      {"10min-1000000000200", false},
      {"10min-", false},
      {"10min-inf", false},
      {"10min-nan", false},
      {"10min1767225000", false},
      {"day-1767225000", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ActivitySearchAnchor::isValidTenMinuteKey(c.key), c.valid) << c.key;
  }
}

TEST(ActivitySearchAnchor, ChecksRevisionsAndDetails) {
  const ActivitySearchAnchor base{"diary", "10min-0", revision, 0};
  const struct {
    std::string revision;
    std::int64_t detail;
    bool valid;
  } cases[] = {
      {std::string(63, 'a'), 0, false},
      {std::string(65, 'a'), 0, false},
      {std::string(63, 'a') + "g", 0, false},
      {std::string(64, 'B'), 0, true},
      {"0123456789abcdefABCDEF" + std::string(42, '0'), 0, true},
      {revision, -1, false},
      {revision, 40000, false},
      {revision, 39999, true},
  };
  for (const auto& c : cases) {
    ActivitySearchAnchor anchor = base;
    anchor.revision = c.revision;
    anchor.detail = c.detail;
    EXPECT_EQ(anchor.validate(), c.valid) << c.revision << " " << c.detail;
  }
  EXPECT_FALSE((ActivitySearchAnchor{"Diary", "10min-0", revision, 0}.validate()));
}

TEST(ActivitySearchAnchor, DecodesWithoutChecking) {
  const auto anchor =
      expectWireRoundTrip<ActivitySearchAnchor>(R"({"detail":-4,"key":"","kind":"hour","revision":""})");
  EXPECT_FALSE(anchor.validate());
  EXPECT_EQ(anchor.url(), "tessaryn://activity/hour?id=&revision=&detail=-4");
  EXPECT_TRUE(failsToDecode<ActivitySearchAnchor>(R"({"key":"","kind":"day","revision":""})"));
  EXPECT_TRUE(failsToDecode<ActivitySearchAnchor>(R"({"detail":"1","key":"","kind":"day","revision":""})"));
}

}  // namespace
}  // namespace tessaryn
