#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "tessaryn/activity/sources/source_reference.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"

namespace tessaryn {
namespace {

using Kind = ActivitySourceReference::Kind;
using Role = ActivitySourceReference::LocationRole;

const Date noon = Date::fromSecondsSince1970(1714564800);

Uuid uuidNumbered(int number) {
  Uuid::Bytes bytes{};
  bytes[15] = static_cast<std::uint8_t>(number);
  return Uuid(bytes);
}

ActivitySourceReference page(const std::string& locator, const std::string& title = "Plan") {
  return ActivitySourceReference::make(Kind::web, "com.example.browser", title, locator, noon, {uuidNumbered(1)});
}

TEST(ActivitySourceReference, MakesAReferenceForOneSighting) {
  std::vector<Uuid> ids;
  for (int number = 1; number <= 10; ++number) ids.push_back(uuidNumbered(number));
  const auto reference = ActivitySourceReference::make(Kind::file, "com.apple.TextEdit", std::string(250, 'T') + " end",
                                                       "file:///tmp/a.txt", noon, ids);
  EXPECT_EQ(reference.id, "src-afe09c71fe925ec3-ec2af1819499ba42");
  EXPECT_EQ(reference.locationRole, Role::observedDocument);
  EXPECT_EQ(reference.title, std::string(199, 'T') + "…");
  EXPECT_EQ(reference.observationIDs, std::vector<Uuid>(ids.begin(), ids.begin() + 8));
  EXPECT_EQ(reference.firstObservedAt, noon);
  EXPECT_EQ(reference.lastObservedAt, noon);
  EXPECT_TRUE(reference.isValid());

  const auto hint =
      ActivitySourceReference::make(Kind::searchHint, "com.apple.Notes", "Groceries", std::nullopt, noon, {});
  EXPECT_EQ(hint.id, "src-a7cb17dbbbcedecb-ebce01da3aae7c60");
  EXPECT_EQ(hint.locationRole, Role::titleSearchHint);
  EXPECT_TRUE(hint.isValid());
}

TEST(ActivitySourceReference, RefusesReferencesItCouldNotHaveMade) {
  using Change = std::function<void(ActivitySourceReference&)>;
  const auto rehash = [](ActivitySourceReference& reference) {
    reference.id = ActivitySourceReference::makeID(reference.kind, reference.appID,
                                                   reference.locator ? *reference.locator : reference.title);
  };
  const struct {
    const char* fault;
    Change change;
  } faults[] = {
      {"empty app ID",
       [&](auto& r) {
         r.appID = "";
         rehash(r);
       }},
      {"app ID with a space",
       [&](auto& r) {
         r.appID = "com.example browser";
         rehash(r);
       }},
      {"app ID of 256 bytes",
       [&](auto& r) {
         r.appID = std::string(256, 'a');
         rehash(r);
       }},
      {"empty title", [](auto& r) { r.title = ""; }},
      {"title of 201 characters", [](auto& r) { r.title = std::string(201, 't'); }},
      {"reversed times", [](auto& r) { r.firstObservedAt = noon + 1; }},
      {"time not finite", [](auto& r) { r.lastObservedAt = Date::fromSecondsSince1970(NAN); }},
      {"nine observation IDs", [](auto& r) { r.observationIDs.assign(9, uuidNumbered(1)); }},
      {"ID of another identity", [](auto& r) { r.id = ActivitySourceReference::makeID(Kind::web, r.appID, "x"); }},
      {"web reference with a file locator",
       [&](auto& r) {
         r.locator = "file:///tmp/a";
         r.locationRole.reset();
         rehash(r);
       }},
      {"file reference with a web locator",
       [&](auto& r) {
         r.kind = Kind::file;
         rehash(r);
       }},
      {"search hint with a locator",
       [&](auto& r) {
         r.kind = Kind::searchHint;
         rehash(r);
       }},
      {"locator not normalised",
       [&](auto& r) {
         r.locator = "https://Example.com/a";
         rehash(r);
       }},
      {"role other than the derived one", [](auto& r) { r.locationRole = Role::embeddedContext; }},
  };
  for (const auto& fault : faults) {
    auto reference = page("https://example.com/a");
    ASSERT_TRUE(reference.isValid());
    fault.change(reference);
    EXPECT_FALSE(reference.isValid()) << fault.fault;
  }

  auto withoutRole = page("https://example.com/a");
  withoutRole.locationRole.reset();
  EXPECT_TRUE(withoutRole.isValid());
  // Cut to 255 characters, but still too long in bytes.
  std::string accented;
  for (int index = 0; index < 300; ++index) accented += "\xC3\xA9";
  EXPECT_FALSE(ActivitySourceReference::make(Kind::web, accented, "A", "https://example.com/a", noon, {}).isValid());
}

TEST(ActivitySourceReference, ValidatesAndMergesLists) {
  EXPECT_TRUE(ActivitySourceReference::validate({}).empty());
  auto later = page("https://example.com/a", "Newer");
  later.lastObservedAt = later.firstObservedAt = noon + 60;
  later.observationIDs = {uuidNumbered(2)};
  const auto merged = ActivitySourceReference::validate({page("https://example.com/a"), later});
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0].title, "Newer");
  EXPECT_EQ(merged[0].observationIDs, (std::vector<Uuid>{uuidNumbered(1), uuidNumbered(2)}));

  auto invalid = page("https://example.com/b");
  invalid.title = "";
  try {
    ActivitySourceReference::validate({page("https://example.com/a"), invalid});
    FAIL() << "an invalid reference passed";
  } catch (const TessarynError& error) {
    EXPECT_EQ(error.kind(), TessarynError::Kind::configuration);
    EXPECT_EQ(error.message(), "Activity source references are invalid.");
  }
}

TEST(ActivitySourceReference, OrdersDocumentsBeforeHintsAndTheApplicationLast) {
  const auto bundleFile = ActivitySourceReference::make(Kind::file, "com.example.mail", "Mail",
                                                        "file:///Applications/Mail.app/Contents/index.html", noon, {});
  const auto hint =
      ActivitySourceReference::make(Kind::searchHint, "com.example.mail", "Inbox", std::nullopt, noon, {});
  const auto frame = page("https://e621e1f8-c36c-495a-93fc-0c247a3e6e5f.artifacts.claudeusercontent.com/");
  const auto first = page("https://example.com/a");
  const auto second = page("https://example.com/b");
  auto misfiled = page("https://example.com/c");
  misfiled.locationRole = Role::applicationContext;  // Stored roles are not trusted for the order.

  const auto sorted = ActivitySourceReference::sortedForDisplay({bundleFile, hint, frame, second, misfiled, first});
  ASSERT_EQ(sorted.size(), 6u);
  std::vector<std::string> documents = {first.id, second.id, misfiled.id};
  std::sort(documents.begin(), documents.end());
  EXPECT_EQ((std::vector<std::string>{sorted[0].id, sorted[1].id, sorted[2].id}), documents);
  EXPECT_EQ(sorted[3], frame);
  EXPECT_EQ(sorted[4], hint);
  EXPECT_EQ(sorted[5], bundleFile);
}

TEST(ActivitySourceReference, BuildsTheReferencesOfOneCapture) {
  const Uuid observation = uuidNumbered(7);
  const auto documents = [&](std::string_view title, const std::vector<std::string>& locators) {
    return ActivitySourceReference::observedDocuments("com.example.browser", title, locators, noon, observation);
  };

  const auto six = documents(
      "Plan", {"https://example.com/1", "mailto:x@example.com", "https://example.com/2", "https://EXAMPLE.com/2#again",
               "https://example.com/3", "file:///tmp/4", "https://example.com/5", "https://example.com/6"});
  ASSERT_EQ(six.size(), 4u);
  EXPECT_EQ(six[0].locator, "https://example.com/1");
  EXPECT_EQ(six[1].locator, "https://example.com/2");
  EXPECT_EQ(six[2].locator, "https://example.com/3");
  EXPECT_EQ(six[3].kind, Kind::file);
  EXPECT_EQ(six[0].title, "Plan");
  EXPECT_EQ(six[0].observationIDs, std::vector<Uuid>{observation});

  EXPECT_EQ(documents("", {"https://example.com/1"}).at(0).title, "Observed document");
  EXPECT_TRUE(documents(" \n ", {"mailto:x@example.com"}).empty());

  const auto hint = documents("Quarterly plan", {"https://example.com/reset"});
  ASSERT_EQ(hint.size(), 1u);
  EXPECT_EQ(hint[0].kind, Kind::searchHint);
  EXPECT_EQ(hint[0].locationRole, Role::titleSearchHint);
  EXPECT_EQ(hint[0].id, ActivitySourceReference::makeID(Kind::searchHint, "com.example.browser", "Quarterly plan"));
}

}  // namespace
}  // namespace tessaryn
