#include "tessaryn/activity/recall/source_attribution.hpp"

#include <gtest/gtest.h>

#include "support/activity/observation_builder.hpp"
#include "support/present.hpp"
#include "tessaryn/activity/recall/recall_entries.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {
namespace {

using testing::ObservationBuilder;
using testing::present;

ActivityRecallEntry entry(std::string kind, std::string text, const Uuid& observation) {
  ActivityRecallEntry made;
  made.kind = std::move(kind);
  made.text = std::move(text);
  made.subject = "old subject";
  made.observationIDs = {observation};
  made.observedAt = Date::fromSecondsSince1970(1781600000);
  made.sourceAppID = "com.example.editor";
  return made;
}

ActivitySummary withEntries(std::vector<ActivityRecallEntry> entries, std::optional<std::int64_t> version) {
  ActivitySummary summary = ActivitySummary::make("Model title", "Model text", "c", "m", Date());
  summary.details = ActivitySummaryDetails::make("context", {}, "");
  summary.details->recallEntries = std::move(entries);
  summary.details->attributionVersion = version;
  return summary;
}

const std::string statement = "Please update the release notes for build 42 before Friday.";

TEST(ActivitySourceAttribution, AnAttributedSummaryKeepsItsTextsAndGetsWorkContexts) {
  const ActivityObservation seen = ObservationBuilder().block(statement);
  const auto summary = withEntries({entry("content", "Captured statement: kept as it is", seen.id)}, 2);
  const auto attributed = ActivitySourceAttribution::summary(summary, {seen});
  EXPECT_EQ(attributed.title, summary.title);
  EXPECT_EQ(attributed.text, summary.text);
  const auto& details = present(attributed.details);
  EXPECT_EQ(details.recallEntries, present(summary.details).recallEntries);
  EXPECT_EQ(details.workContextVersion, 1);
  EXPECT_EQ(present(details.workContext).size(), 1u);
  // Attributing again changes nothing.
  EXPECT_EQ(ActivitySourceAttribution::summary(attributed, {seen}), attributed);
}

TEST(ActivitySourceAttribution, ReattributesEntriesAndRebuildsTheTexts) {
  const ActivityObservation seen = ObservationBuilder("com.example.editor", std::string(180, 'W'))
                                       .block("The import failed because the lock was held.");
  const auto summary = withEntries(
      {entry("content", "Captured statement: The import failed because the lock was held.", seen.id),
       entry("content", "Captured statement: A note kept from a model batch.", seen.id),
       entry("content", "Captured statement: A note kept from a model batch.", seen.id),
       entry("clipboard", "Captured statement: copied text", seen.id), entry("interaction", "Viewed · Logs", seen.id)},
      1);
  const auto attributed = ActivitySourceAttribution::summary(summary, {seen});
  const auto& details = present(attributed.details);
  EXPECT_EQ(details.attributionVersion, 2);
  EXPECT_EQ(details.context, "");
  const auto& entries = present(details.recallEntries);
  EXPECT_EQ(
      std::count_if(entries.begin(), entries.end(),
                    [](const auto& e) { return e.text == "Captured statement: A note kept from a model batch."; }),
      1);
  EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                          [](const auto& e) { return e.text.find("lock was held") != std::string::npos; }),
            1);
  for (const auto& item : entries) {
    EXPECT_LE(characterCount(item.subject), 120u);
    const auto expected =
        ActivityRecall::isContentKind(item.kind)
            ? (item.kind == "clipboard" ? ActivityEvidenceBasis::clipboard : ActivityEvidenceBasis::visibleMaterial)
            : ActivityEvidenceBasis::observedInteraction;
    EXPECT_EQ(item.evidenceBasis, expected) << item.text;
  }
  EXPECT_EQ(attributed.text, ActivityRecall::contextText(entries));
  EXPECT_EQ(attributed.title, entries.back().subject);
}

TEST(ActivitySourceAttribution, ALegacySummaryOfUnclassifiedCapturesKeepsItsTexts) {
  ActivityObservation legacy =
      ActivityObservation::make(Uuid::random(), Date(), "com.example.editor", "Editor", "", "");
  ActivitySummary summary = ActivitySummary::make("Old title", "Old text", "c", "m", Date());
  const auto attributed = ActivitySourceAttribution::summary(summary, {legacy});
  EXPECT_EQ(attributed.title, "Old title");
  EXPECT_EQ(attributed.text, "Old text");
  const auto& details = present(attributed.details);
  EXPECT_EQ(details.attributionVersion, 2);
  EXPECT_EQ(details.workContextVersion, 1);
  EXPECT_FALSE(details.recallEntries);

  // With classified coverage and nothing to recall, the title names the apps.
  const ActivityObservation modern = ObservationBuilder();
  const auto rebuilt = ActivitySourceAttribution::summary(summary, {modern});
  EXPECT_EQ(rebuilt.title, "Activity in Editor");
  EXPECT_EQ(rebuilt.text, ActivityRecall::contextText({}));
}

}  // namespace
}  // namespace tessaryn
