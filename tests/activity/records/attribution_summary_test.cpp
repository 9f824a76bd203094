#include "tessaryn/activity/records/attribution_summary.hpp"

#include <gtest/gtest.h>

#include "support/present.hpp"
#include "tessaryn/foundation/json/activity_wire.hpp"

namespace tessaryn {
namespace {

const Date noon = Date::fromSecondsSince1970(1714564800);
const FixedClock clock(noon);

ActivityObservation observation(const std::string& appName, const std::string& text = "") {
  return ActivityObservation::make(Uuid::random(), noon, "com.example." + appName, appName, "Window", text);
}

ActivitySegment segmentOf(std::vector<ActivityObservation> observations) {
  return ActivitySegment::make(Uuid::random(), std::move(observations), clock);
}

ActivityTextBlock block(std::string text, bool fragment) {
  ActivityTextBlock item;
  item.id = Uuid::random();
  item.text = std::move(text);
  if (fragment) item.fragment = ActivityTextFragment{Uuid::random(), 1, 3};
  return item;
}

TEST(ActivityAttributionSummary, NamesTheAppsOfASegmentWithoutReadableText) {
  const auto summary =
      testing::present(ActivityAttributionSummary::summary(segmentOf({observation("Notes", "   \n")}), clock));
  EXPECT_EQ(summary.title, "Activity in Notes");
  EXPECT_EQ(summary.text,
            "Observed activity in Notes. No readable body text was captured; any available window titles remain in "
            "the evidence.");
  EXPECT_EQ(summary.category, "app activity");
  EXPECT_EQ(summary.model, "Local app attribution (no model)");
  EXPECT_EQ(summary.generatedAt, noon);
  EXPECT_FALSE(summary.details || summary.processing);
  const std::string json = ActivityWire::encode(summary);
  EXPECT_NE(json.find(R"("sourceReferences":[])"), std::string::npos);
  EXPECT_EQ(json.find("sourceReferencesLimited"), std::string::npos);
}

TEST(ActivityAttributionSummary, GivesNothingWhenThereIsSomethingToRead) {
  auto expired = segmentOf({observation("Notes")});
  expired.rawExpired = true;
  EXPECT_FALSE(ActivityAttributionSummary::summary(expired, clock));
  EXPECT_FALSE(ActivityAttributionSummary::summary(segmentOf({}), clock));
  EXPECT_FALSE(ActivityAttributionSummary::summary(segmentOf({observation("Notes", "Meeting notes")}), clock));

  auto clicked = observation("Notes");
  ActivityInteraction click;
  click.kind = ActivityInteraction::Kind::activationAttempt;
  click.target = "Button";
  clicked.interactions = std::vector<ActivityInteraction>{click};
  EXPECT_FALSE(ActivityAttributionSummary::summary(segmentOf({clicked}), clock));

  // A mixed evidence is no continuation, and its whole block is readable.
  auto mixed = observation("Notes");
  mixed.textEvidence = ActivityTextEvidence::make({block("piece", true), block("whole", false)}, 0, 0, false);
  EXPECT_FALSE(ActivityAttributionSummary::summary(segmentOf({mixed}), clock));
}

TEST(ActivityAttributionSummary, JudgesTextByTheEvidenceWhenThereIsSome) {
  auto emptyEvidence = observation("Notes", "Text outside the evidence");
  emptyEvidence.textEvidence = ActivityTextEvidence::make({}, 0, 0, false);
  EXPECT_TRUE(ActivityAttributionSummary::summary(segmentOf({emptyEvidence}), clock));

  auto continued = observation("Notes", "Readable");
  continued.textEvidence =
      ActivityTextEvidence::make({block("first piece", true), block("next piece", true)}, 0, 0, false);
  const auto summary = testing::present(ActivityAttributionSummary::summary(segmentOf({continued}), clock));
  EXPECT_EQ(
      summary.text,
      "Visible text was retained as statement continuations. Read the linked capture parts for its full context.");
}

TEST(ActivityAttributionSummary, ListsSixAppsInOrderOnce) {
  std::vector<ActivityObservation> eight;
  for (const char* name : {"Xcode", "Notes", "Mail", "Notes", "Safari", "Terminal", "Books", "Maps", "Photos"}) {
    eight.push_back(observation(name));
  }
  const auto summary = testing::present(ActivityAttributionSummary::summary(segmentOf(eight), clock));
  EXPECT_EQ(summary.title, "Activity in Books, Mail, Maps, Notes, Photos, Safari, and other selected apps");

  const auto six = testing::present(ActivityAttributionSummary::summary(
      segmentOf({observation("Xcode"), observation("Notes"), observation("Mail"), observation("Maps"),
                 observation("Books"), observation("Cafe\u0301"), observation("Caf\u00e9")}),
      clock));
  EXPECT_EQ(six.title, "Activity in Books, Cafe\u0301, Mail, Maps, Notes, Xcode");
}

TEST(ActivityAttributionSummary, CarriesTheMergedSourcesOfAllObservations) {
  auto first = observation("Browser");
  auto second = observation("Browser");
  first.sourceReferences =
      ActivitySourceReference::observedDocuments(first.bundleID, "Plan", {"https://example.com/a"}, noon, first.id);
  second.sourceReferences = ActivitySourceReference::observedDocuments(
      second.bundleID, "Plan", {"https://example.com/a", "https://example.com/b"}, noon + 5, second.id);
  second.sourceReferencesLimited = true;
  const auto summary = testing::present(ActivityAttributionSummary::summary(segmentOf({first, second}), clock));
  EXPECT_EQ(testing::present(summary.sourceReferences).size(), 2u);
  EXPECT_EQ(summary.sourceReferencesLimited, true);
}

}  // namespace
}  // namespace tessaryn
