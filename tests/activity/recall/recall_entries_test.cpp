#include "tessaryn/activity/recall/recall_entries.hpp"

#include <gtest/gtest.h>

#include "support/activity/observation_builder.hpp"
#include "support/activity/work_segment.hpp"
#include "tessaryn/activity/evidence/interaction_line.hpp"
#include "tessaryn/activity/evidence/story.hpp"
#include "tessaryn/activity/recall/recall_context.hpp"
#include "tessaryn/activity/recall/routine_presentation.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {
namespace {

using namespace ActivityRecall;
using Kind = ActivityInteraction::Kind;
using testing::ObservationBuilder;

ActivityRecallEntry entry(std::string kind, std::string text, double seconds, std::string window = "doc-1") {
  ActivityRecallEntry made;
  made.kind = std::move(kind);
  made.text = std::move(text);
  made.subject = "Release plan · document unverified";
  made.observationIDs = {Uuid::random()};
  made.observedAt = Date::fromSecondsSince1970(seconds);
  made.sourceAppID = "com.example.editor";
  made.sourceWindowID = std::move(window);
  return made;
}

TEST(ActivityRecallEntries, ContentEntriesQuoteAttributedStatements) {
  const ActivityDocumentContext document{.id = "d", .title = std::string(150, 'T'), .locator = std::nullopt};
  const ActivityObservation seen =
      ObservationBuilder("com.example.editor", "Release plan")
          .block("Home\nSettings", ActivityContentRegion::navigation)
          .block("The release moves to Thursday because the security review slipped. Thanks!",
                 ActivityContentRegion::main, document)
          .interaction(Kind::navigation, "Focused control: Title field")
          .interaction(Kind::activationAttempt, "Publish release notes")
          .interaction(Kind::draft, "Reply", "I will post the new date in the channel today.");
  const auto list = entries({seen}, {});
  std::size_t content = 0;
  for (const auto& item : list) {
    EXPECT_LE(characterCount(item.subject), 120u);
    if (isContentKind(item.kind)) {
      content += 1;
      EXPECT_TRUE(item.text.starts_with("Captured statement: "));
      EXPECT_TRUE(item.sourceWindowID);
      EXPECT_NE(interactionLine(seen).find(ActivityStory::statementText(item.text)), std::string::npos);
    } else if (item.text.find("Focused control") != std::string::npos) {
      ADD_FAILURE() << "A routine interaction listed on its own: " << item.text;
    }
    EXPECT_EQ(item.text.find("Thanks"), std::string::npos);
    EXPECT_EQ(item.text.find("Settings"), std::string::npos);
  }
  EXPECT_EQ(content, 2u);  // The visible statement and the draft.
  const auto draft = std::find_if(list.begin(), list.end(), [](const auto& item) { return item.kind == "draft"; });
  ASSERT_NE(draft, list.end());
  EXPECT_EQ(draft->evidenceBasis, ActivityEvidenceBasis::draft);
  EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const auto& item) { return item.kind == "routineInteraction"; }),
            1);
  EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const auto& item) { return item.kind == "interaction"; }), 1);

  // Given details join as content entries, and a stored "content" kind reads as visible material.
  ActivityRetainedDetail given;
  given.text = "Marco approved the schema migration for the billing tables.";
  given.evidenceKind = "content";
  given.sourceObservationIDs = {seen.id};
  const ActivityRecallEntry made = contentEntry(given, std::vector<ActivityObservation>{seen});
  EXPECT_EQ(made.kind, "content");
  EXPECT_EQ(made.evidenceBasis, ActivityEvidenceBasis::visibleMaterial);
  EXPECT_EQ(made.sourceAppID, "com.example.editor");
}

TEST(ActivityRecallEntries, MergesByKeyAndByTheRepeatRules) {
  const auto merged = mergeEntries(
      {entry("content", "Captured statement: The cache is warm", 10), entry("interaction", "Viewed · Logs", 20)},
      {entry("content", "Captured statement: The  cache is warm", 5), entry("interaction", "Viewed · Logs", 21.5),
       entry("interaction", "Viewed · Logs", 30),
       entry("content", "Captured statement: all 42 tests passed including browser", 40, "doc-1"),
       entry("content", "Captured statement: all 42 tests passed", 41, "doc-1")});
  ASSERT_EQ(merged.size(), 4u);
  EXPECT_EQ(merged[0].observedAt, Date::fromSecondsSince1970(5));  // In time order; the first sighting stays.
  EXPECT_EQ(merged[0].observationIDs.size(), 2u);
  EXPECT_EQ(merged[1].observedAt, Date::fromSecondsSince1970(20));
  EXPECT_EQ(merged[2].observedAt, Date::fromSecondsSince1970(30));  // More than 2 s later: a new attempt.
  EXPECT_EQ(merged[3].text, "Captured statement: all 42 tests passed including browser");
}

TEST(ActivityRecallEntries, BoundedListsKeepContentFirst) {
  std::vector<ActivityRecallEntry> many;
  many.reserve(40);
  for (int index = 0; index < 30; ++index)
    many.push_back(entry("interaction", "Viewed · Page " + std::to_string(index), index * 10));
  for (int index = 0; index < 10; ++index) {
    many.push_back(entry("content", "Captured statement: Build " + std::to_string(index) + " failed because of a lock.",
                         1000 + index));
  }
  const auto merged = mergeEntries(many, {});
  ASSERT_EQ(merged.size(), maximumEntries);
  EXPECT_EQ(std::count_if(merged.begin(), merged.end(), [](const auto& item) { return item.kind == "content"; }), 10);
  EXPECT_TRUE(std::is_sorted(merged.begin(), merged.end(),
                             [](const auto& a, const auto& b) { return a.observedAt < b.observedAt; }));
  // The oldest interactions were left out.
  EXPECT_EQ(merged.front().text, "Viewed · Page " + std::to_string(30 - (maximumEntries - 10)));
}

TEST(ActivityRecallEntries, MarksRepeatsAndWritesTheContextText) {
  const auto earlier = std::vector<ActivityRecallEntry>{entry("content", "Captured statement: The cache is warm", 1)};
  const auto marked = markRepeats({entry("content", "Captured statement: the cache  is warm", 5),
                                   entry("content", "Captured statement: The import failed.", 6, "doc-2")},
                                  earlier);
  EXPECT_EQ(marked[0].repeatedWording, true);
  EXPECT_EQ(marked[0].repeatedContext, true);
  EXPECT_EQ(marked[1].repeatedWording, std::nullopt);
  EXPECT_EQ(marked[1].repeatedContext, std::nullopt);

  EXPECT_EQ(contextText({}), "No captured statements or interactions passed the local evidence checks.");
  EXPECT_EQ(contextText({marked[0]}),
            "Observed activity repeats what earlier periods already showed; nothing new passed the local evidence "
            "checks.");
  std::vector<ActivityRecallEntry> long_;
  long_.reserve(9);
  for (int index = 0; index < 9; ++index) {
    long_.push_back(entry(
        "content",
        "Captured statement: Step " + std::to_string(index) + " failed because " + std::string(380, 'x') + ".", index));
  }
  const std::string text = contextText(long_);
  EXPECT_LE(characterCount(text), 1200u);
  const auto lines = std::count(text.begin(), text.end(), '\n');
  EXPECT_GE(lines, 1);
  EXPECT_LE(lines, 4);
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
    EXPECT_EQ(text.substr(at + 1, 4), "• ");
  }
}

TEST(ActivityRecallEntries, ContentDetailsAreDistinctAndNew) {
  const auto observations = testing::WorkSegment().observations(12);
  const auto all = contentEntries(observations, {});
  EXPECT_LE(all.size(), maximumContentDetails);
  ASSERT_FALSE(all.empty());
  for (const auto& detail : all) {
    EXPECT_TRUE(!detail.evidenceKind || *detail.evidenceKind == "draft" || *detail.evidenceKind == "clipboard");
  }
  const auto known = std::vector<ActivityRecallEntry>{contentEntry(all.front(), observations)};
  const auto fresh = contentEntries(observations, known);
  for (const auto& detail : fresh) EXPECT_NE(detail.text, all.front().text);
}

TEST(ActivityRecallEntries, RecentEntriesComeFromRelatedEarlierSegments) {
  testing::WorkSegment work;
  ActivitySegment current = work.segment(3);
  current.startedAt = current.startedAt + 4000;
  const auto segmentEndingAt = [&](double secondsBefore, std::string text) {
    ActivitySegment earlier = work.segment(3);
    earlier.endedAt = current.startedAt - secondsBefore;
    earlier.summary = ActivitySummary::make("t", "x", "c", "m", Date());
    earlier.summary->details = ActivitySummaryDetails::make("", {}, "");
    earlier.summary->details->recallEntries = std::vector<ActivityRecallEntry>{entry("content", std::move(text), 1)};
    return earlier;
  };
  const std::vector<ActivitySegment> history = {segmentEndingAt(100, "older"), segmentEndingAt(10, "newer"),
                                                segmentEndingAt(1801, "too old"), segmentEndingAt(-5, "overlapping")};
  const auto recent = recentEntries(current, history);
  ASSERT_EQ(recent.size(), 2u);
  EXPECT_EQ(recent[0].text, "newer");
  std::vector<ActivityRecallContext> prepared;
  prepared.reserve(history.size());
  for (const auto& segment : history) prepared.push_back(ActivityRecallContext::make(segment));
  EXPECT_EQ(recentEntries(current, prepared), recent);

  // An earlier segment not summarised yet gives the same entries either way.
  ActivitySegment unsummarised = work.segment(3);
  unsummarised.endedAt = current.startedAt - 5;
  const auto plain = recentEntries(current, {unsummarised});
  EXPECT_FALSE(plain.empty());
  EXPECT_EQ(plain, recentEntries(current, {ActivityRecallContext::make(unsummarised)}));
}

}  // namespace
}  // namespace tessaryn
