#include <gtest/gtest.h>

#include "support/diary_fixtures.hpp"
#include "tessaryn/activity/diary/diary_request.hpp"
#include "tessaryn/foundation/json/activity_wire.hpp"

namespace tessaryn {
namespace {

using testing::diaryFact;
using testing::morning;

std::vector<std::string> candidateIDs(const ActivityDiaryRequest& request) {
  std::vector<std::string> ids;
  ids.reserve(request.candidates.size());
  for (const auto& candidate : request.candidates) ids.push_back(candidate.id);
  return ids;
}

TEST(ActivityDiaryRequestBuilder, ADiaryOffersItsFactsInTimeOrder) {
  auto withProvenance = diaryFact("b", "Second", 5);
  withProvenance.periodIDs = {Uuid::random(), Uuid::random(), Uuid::random()};
  withProvenance.observationIDs = {Uuid::random(), Uuid::random()};
  withProvenance.discoveryReferenceIDs = std::vector<std::string>{"src-d"};

  ActivityDiary diary;
  diary.id = "10min-1767344400";
  diary.revision = "r7";
  diary.facts = {withProvenance, diaryFact("a", "First", 5), diaryFact("c", "Earliest", 1)};
  diary.missingSummaries = 2;
  diary.omittedFacts = 3;
  diary.timeline = std::vector{ActivityTimelineEntry{morning(), morning(60), "Editor", "a.txt"}};

  const auto request = ActivityDiaryRequest::of(diary);
  EXPECT_EQ(candidateIDs(request), (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_EQ(request.id, diary.id);
  EXPECT_EQ(request.revision, "r7");
  EXPECT_EQ(request.level, ActivityDiaryLevel::tenMinutes);
  EXPECT_EQ(request.timeline, diary.timeline);
  EXPECT_EQ(request.sourceReferences, std::vector<ActivitySourceReference>{});
  EXPECT_EQ(request.missingSummaries, 2);
  EXPECT_EQ(request.omittedFacts, 3);
  EXPECT_FALSE(request.cachedPackets || request.narrative || request.context);
  // A candidate carries neither periods, observations nor discovery sources, but always its
  // references.
  const auto line = ActivityWire::encode(request.candidates[2]);
  EXPECT_EQ(line.find("periodIDs"), std::string::npos);
  EXPECT_EQ(line.find("discoveryReferenceIDs"), std::string::npos);
  EXPECT_NE(line.find(R"("sourceReferenceIDs":[])"), std::string::npos);
}

TEST(ActivityDiaryRequestBuilder, ADayOffersItsDiaryFactsAndItsCachedPackets) {
  auto summary =
      ActivityDailySummary::make("2026-01-02", morning(), "UTC",
                                 {ActivityDailyFact::make("late", "Topic", "Later", Uuid(), {}, morning(9)),
                                  ActivityDailyFact::make("early", "Topic", "Earlier", Uuid(), {}, morning(1))},
                                 1, 4, false, morning());
  auto request = ActivityDiaryRequest::of(summary);
  EXPECT_EQ(request.level, ActivityDiaryLevel::day);
  EXPECT_EQ(request.revision, "");
  EXPECT_EQ(request.omittedFacts, 0);
  EXPECT_EQ(request.missingSummaries, 4);
  EXPECT_FALSE(request.cachedPackets || request.sourceReferences || request.timeline);
  EXPECT_EQ(candidateIDs(request), (std::vector<std::string>{"early", "late"}));

  summary.inputRevision = "r3";
  summary.processingPackets = std::vector<ActivityMemoryPacket>{};
  summary.sourceReferences = std::vector<ActivitySourceReference>{};
  request = ActivityDiaryRequest::of(summary);
  EXPECT_EQ(request.revision, "r3");
  EXPECT_EQ(request.cachedPackets, summary.processingPackets);
  EXPECT_EQ(request.sourceReferences, summary.sourceReferences);
}

TEST(ActivityDiaryRequestBuilder, CandidateTextNumbersEachBlock) {
  ActivityDiaryRequest request;
  EXPECT_EQ(request.candidateText(), "");
  auto first = diaryFact("a", "Captured statement: The build failed.", 0.75, "Build log");
  request.candidates = {ActivityDiaryCandidate::of(first),
                        ActivityDiaryCandidate::of(diaryFact("b", "Then it passed.", 60))};
  EXPECT_EQ(request.candidateText(),
            "[F0] Build log at 2026-01-02T09:00:00Z\nCaptured statement: The build failed.\n\n"
            "[F1] Release checklist at 2026-01-02T09:01:00Z\nThen it passed.");
}

}  // namespace
}  // namespace tessaryn
