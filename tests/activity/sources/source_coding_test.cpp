#include <gtest/gtest.h>

#include "support/wire_round_trip.hpp"
#include "tessaryn/activity/sources/document_context.hpp"
#include "tessaryn/activity/sources/source_reference.hpp"

namespace tessaryn {
namespace {

using testing::expectWireRoundTrip;
using testing::failsToDecode;

constexpr std::string_view searchHint =
    R"({"appID":"com.apple.Notes","firstObservedAt":"2024-05-01T12:00:00.000Z","id":"src-1-2","kind":"searchHint",)"
    R"("lastObservedAt":"2024-05-01T12:05:00.000Z","observationIDs":[],"title":"Groceries"})";

TEST(ActivitySourceCoding, MinimalRecordsKeepTheirBytes) {
  expectWireRoundTrip<ActivityDocumentContext>(R"({"id":"doc","title":"Doc"})");
  expectWireRoundTrip<ActivityDocumentContext>(R"({"id":"doc","locator":"https:\/\/example.com\/a","title":"Doc"})");
  const auto reference = expectWireRoundTrip<ActivitySourceReference>(searchHint);
  EXPECT_EQ(reference.kind, ActivitySourceReference::Kind::searchHint);
  EXPECT_FALSE(reference.locationRole || reference.locator);
  expectWireRoundTrip<ActivitySourceReference>(
      R"({"appID":"a","firstObservedAt":"2024-05-01T12:00:00.000Z","id":"src-1-2","kind":"file",)"
      R"("lastObservedAt":"2024-05-01T12:00:00.000Z","locationRole":"applicationContext","locator":"file:\/\/\/x",)"
      R"("observationIDs":["E621E1F8-C36C-495A-93FC-0C247A3E6E5F"],"title":"x"})");
}

TEST(ActivitySourceCoding, RefusesUnknownKindsAndRolesAndMissingKeys) {
  std::string unknownKind(searchHint);
  unknownKind.replace(unknownKind.find("searchHint"), 10, "page");
  EXPECT_TRUE(failsToDecode<ActivitySourceReference>(unknownKind));
  std::string unknownRole(searchHint);
  unknownRole.insert(1, R"("locationRole":"elsewhere",)");
  EXPECT_TRUE(failsToDecode<ActivitySourceReference>(unknownRole));
  EXPECT_TRUE(failsToDecode<ActivitySourceReference>(R"({"appID":"a","id":"src-1-2","kind":"web","title":"x"})"));
  EXPECT_TRUE(failsToDecode<ActivityDocumentContext>(R"({"id":"doc"})"));
}

}  // namespace
}  // namespace tessaryn
