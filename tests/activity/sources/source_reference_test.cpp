#include "tessaryn/activity/sources/source_reference.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace tessaryn {
namespace {

using Kind = ActivitySourceReference::Kind;

Uuid uuidNumbered(int number) {
  Uuid::Bytes bytes{};
  bytes[15] = static_cast<std::uint8_t>(number);
  return Uuid(bytes);
}

ActivitySourceReference sighting(std::string locator, std::string title, double at, std::vector<Uuid> ids) {
  ActivitySourceReference reference;
  reference.kind = Kind::web;
  reference.appID = "com.example.browser";
  reference.title = std::move(title);
  reference.locator = std::move(locator);
  reference.id = ActivitySourceReference::makeID(reference.kind, reference.appID, *reference.locator);
  reference.firstObservedAt = reference.lastObservedAt = Date::fromSecondsSince1970(at);
  reference.observationIDs = std::move(ids);
  return reference;
}

TEST(ActivitySourceReference, HashesItsIdentityIntoAStableID) {
  EXPECT_EQ(ActivitySourceReference::makeID(Kind::file, "com.apple.TextEdit", "file:///tmp/a.txt"),
            "src-afe09c71fe925ec3-ec2af1819499ba42");
  EXPECT_EQ(ActivitySourceReference::makeID(Kind::searchHint, "com.apple.Notes", "Groceries"),
            "src-a7cb17dbbbcedecb-ebce01da3aae7c60");
}

TEST(ActivitySourceReference, IdentityKeyUsesTheLocatorElseTheTitle) {
  ActivitySourceReference reference = sighting("https://example.com/a", "A page", 0, {});
  EXPECT_EQ(reference.identityKey(), "web\ncom.example.browser\nhttps://example.com/a");
  reference.kind = Kind::searchHint;
  reference.locator.reset();
  EXPECT_EQ(reference.identityKey(), "searchHint\ncom.example.browser\nA page");
}

TEST(ActivitySourceReference, MergingWidensTimesAndTakesTheLatestTitle) {
  const auto first = sighting("https://example.com/a", "Old", 100, {uuidNumbered(1)});
  const auto later = sighting("https://example.com/a", "New", 200, {uuidNumbered(2)});
  const auto earlier = sighting("https://example.com/a", "Oldest", 50, {uuidNumbered(1)});
  const auto merged = ActivitySourceReference::merged({first, later, earlier});
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0].title, "New");
  EXPECT_EQ(merged[0].firstObservedAt, Date::fromSecondsSince1970(50));
  EXPECT_EQ(merged[0].lastObservedAt, Date::fromSecondsSince1970(200));
  EXPECT_EQ(merged[0].observationIDs, (std::vector<Uuid>{uuidNumbered(1), uuidNumbered(2)}));
  EXPECT_EQ(merged[0].id, first.id);
}

TEST(ActivitySourceReference, MergingKeepsTheEightGreatestObservationIDs) {
  std::vector<Uuid> firstIDs, secondIDs;
  for (int number = 1; number <= 6; ++number) firstIDs.push_back(uuidNumbered(number));
  for (int number = 7; number <= 12; ++number) secondIDs.push_back(uuidNumbered(number));
  const auto merged = ActivitySourceReference::merged(
      {sighting("https://example.com/a", "A", 1, firstIDs), sighting("https://example.com/a", "A", 2, secondIDs)});
  std::vector<Uuid> expected;
  for (int number = 5; number <= 12; ++number) expected.push_back(uuidNumbered(number));
  EXPECT_EQ(merged.at(0).observationIDs, expected);
}

TEST(ActivitySourceReference, MergingKeepsDistinctSourcesSortedByID) {
  auto other = sighting("https://example.com/a", "A", 1, {});
  other.appID = "com.example.other";
  other.id = ActivitySourceReference::makeID(other.kind, other.appID, "https://example.com/a");
  const auto merged = ActivitySourceReference::merged(
      {sighting("https://example.com/b", "B", 1, {}), other, sighting("https://example.com/a", "A", 1, {})});
  ASSERT_EQ(merged.size(), 3u);
  EXPECT_TRUE(std::is_sorted(merged.begin(), merged.end(), [](auto& a, auto& b) { return a.id < b.id; }));
  EXPECT_TRUE(ActivitySourceReference::merged({}).empty());
}

}  // namespace
}  // namespace tessaryn
