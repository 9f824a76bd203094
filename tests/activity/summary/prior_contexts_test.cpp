#include "tessaryn/activity/summary/prior_contexts.hpp"

#include <gtest/gtest.h>

#include "support/activity/observation_builder.hpp"
#include "support/present.hpp"

namespace tessaryn {
namespace {

using namespace ActivityPriorContexts;
using testing::ObservationBuilder;
using testing::present;

ActivitySegment segmentAt(double start, double end, const std::string& title,
                          std::string model = "Source-ranked recall") {
  ActivitySegment segment = ActivitySegment::make(
      Uuid::random(), {ObservationBuilder("com.example.editor", title, Date::fromSecondsSince1970(start))
                           .text("Notes about " + title)});
  segment.startedAt = Date::fromSecondsSince1970(start);
  segment.endedAt = Date::fromSecondsSince1970(end);
  segment.isComplete = true;
  segment.summary =
      ActivitySummary::make("Importer rewrite", "The importer keeps the old parser.", "c", std::move(model), Date());
  return segment;
}

TEST(ActivityPriorContexts, TheNewestRelatedSegmentGivesTheBackground) {
  const ActivitySegment current = segmentAt(10000, 10100, "importer rewrite checklist");
  const auto older = segmentAt(8000, 8300, "importer rewrite schedule");
  const auto newer = segmentAt(9000, 9900, "importer rewrite kickoff");
  const auto chosen = present(select(current, {older, newer}));
  EXPECT_EQ(chosen.segmentID, newer.id);
  EXPECT_EQ(chosen.text, "Importer rewrite. The importer keeps the old parser.\nObserved reference IDs: ");

  EXPECT_FALSE(select(current, {segmentAt(7000, 10000 - 1801, "importer rewrite")}));
  EXPECT_TRUE(select(current, {segmentAt(7000, 10000 - 1800, "importer rewrite")}));
  EXPECT_FALSE(select(current, {segmentAt(9000, 10050, "importer rewrite")}));  // Overlapping.
  EXPECT_FALSE(select(current, {segmentAt(9000, 9900, "importer rewrite", "Local evidence continuity (no model)")}));
}

TEST(ActivityPriorContexts, TopicWordsMustOverlap) {
  const auto terms = topicTerms(segmentAt(0, 1, "deduplication"));
  EXPECT_TRUE(terms.contains("deduplication"));
  EXPECT_FALSE(terms.contains("about"));  // A stop word.
  EXPECT_FALSE(terms.contains("the"));    // Too short.
  const ActivitySegment current = segmentAt(10000, 10100, "deduplication");
  EXPECT_TRUE(isRelated(segmentAt(9000, 9900, "deduplication"), current, topicTerms(current)));  // One long word.
  const ActivitySegment shortWord = segmentAt(10000, 10100, "gizmo");
  EXPECT_FALSE(isRelated(segmentAt(9000, 9900, "gizmo"), shortWord, topicTerms(shortWord)));  // One short word.
  const ActivitySegment twoWords = segmentAt(10000, 10100, "gizmo widget");
  EXPECT_TRUE(isRelated(segmentAt(9000, 9900, "gizmo widget"), twoWords, topicTerms(twoWords)));
}

}  // namespace
}  // namespace tessaryn
