#include "tessaryn/activity/synthesis/narrative_evidence.hpp"

#include <gtest/gtest.h>

#include "scripted_models.hpp"
#include "support/diary_fixtures.hpp"
#include "tessaryn/activity/records/processing_failure.hpp"
#include "tessaryn/activity/synthesis/narrative_prompts.hpp"

namespace tessaryn {
namespace {

using namespace ActivityNarrativeSynthesis;

ActivitySourceReference reference(const std::string& id,
                                  ActivitySourceReference::Kind kind = ActivitySourceReference::Kind::web) {
  ActivitySourceReference source;
  source.id = id;
  source.title = "Title " + id;
  source.kind = kind;
  return source;
}

TEST(ActivityNarrativeEvidence, DescribesEachCandidate) {
  auto request = testing::diaryRequest({testing::diaryFact("f1", "Deploy on Friday.", 30)});
  EXPECT_EQ(evidenceNode(request.candidates[0], request).description,
            "Release checklist; observed 2026-01-02T09:00:30Z; last seen 2026-01-02T09:00:30Z; basis "
            "visibleMaterial; document unverified; sources ");
  auto& candidate = request.candidates[0];
  candidate.lastObservedAt = testing::morning(90.9);
  candidate.evidenceBasis = ActivityEvidenceBasis::clipboard;
  candidate.sourceDocumentID = "doc-7";
  candidate.sourceReferenceIDs = std::vector<std::string>{"s6", "s5", "s4", "s3", "s2", "s1", "s9"};
  request.sourceReferences =
      std::vector<ActivitySourceReference>{reference("s1", ActivitySourceReference::Kind::file),
                                           reference("s2", ActivitySourceReference::Kind::searchHint),
                                           reference("s3"),
                                           reference("s4"),
                                           reference("s5"),
                                           reference("s6")};
  const auto node = evidenceNode(candidate, request);
  EXPECT_EQ(node.description,
            "Release checklist; observed 2026-01-02T09:00:30Z; last seen 2026-01-02T09:01:30Z; basis clipboard; "
            "document doc-7; sources Title s1 (file), Title s2 (searchHint), Title s3 (web), Title s4 (web)");
  EXPECT_EQ(node.text, "Deploy on Friday.");
  EXPECT_EQ(node.factIDs, std::vector<std::string>{"f1"});
}

TEST(ActivityNarrativeEvidence, FramesPacketsWithTheLevelAndGaps) {
  auto request = testing::diaryRequest({testing::diaryFact("f1", "One."), testing::diaryFact("f2", "Two.")});
  std::vector<Node> nodes = {{"One.", {"f1"}, "first"}, {"Two.", {"f2"}, "second"}};
  EXPECT_EQ(packetText(nodes, request),
            "10 minutes account. Missing summaries: 0; facts omitted upstream: 0. Coverage gaps remain gaps.\n"
            "[E0] first\nOne.\n\n[E1] second\nTwo.");
  request.level = ActivityDiaryLevel::day;
  request.missingSummaries = 1;
  request.context = ActivityDiaryContext{"d", "c", testing::morning(-60), "Before."};
  EXPECT_EQ(packetText(std::span(nodes).first(1), request),
            "Daily account. Missing summaries: 1; facts omitted upstream: 0. Coverage gaps remain gaps.\n"
            "PRIOR WINDOW BACKGROUND ONLY, ending 2026-01-02T08:59:00Z:\nBefore.\nEND BACKGROUND\n[E0] first\nOne.");
  EXPECT_EQ(citedEvidenceLine(1, request.candidates[1]),
            "[S1] visibleMaterial \u00B7 Release checklist \u00B7 observed 2026-01-02T09:00:00Z\nTwo.");
}

TEST(ActivityNarrativeEvidence, PacksGreedilyWithRoomForTheInstructionLine) {
  const auto request = testing::diaryRequest(testing::numberedFacts(3));
  std::vector<Node> nodes = {{"a", {"f0"}, "d"}, {"b", {"f1"}, "d"}, {"c", {"f2"}, "d"}};
  std::vector<std::string> probes;
  const ActivityPromptFits twoAtMost = [&](std::string_view probe, const std::stop_token&) {
    probes.emplace_back(probe);
    return testing::entriesIn(probe) <= 2 || probe.find("[E0] d\na") == std::string_view::npos;
  };
  const auto packets = pack(nodes, request, twoAtMost, {});
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0].size(), 2u);
  EXPECT_EQ(packets[1][0].text, "c");
  EXPECT_EQ(probes.size(), 4u);
  EXPECT_EQ(probes[3], std::string(writePrompt) + packetText(packets[1], request) + std::string(256, ' '));

  int calls = 0;
  const ActivityPromptFits never = [&](std::string_view, const std::stop_token&) {
    ++calls;
    return false;
  };
  EXPECT_THROW(pack(nodes, request, never, {}), ActivityProcessingFailure);
  EXPECT_EQ(calls, 1);
  calls = 0;
  const ActivityPromptFits onlyTheFirst = [&](std::string_view probe, const std::stop_token&) {
    ++calls;
    return probe.find("[E0] d\na") != std::string_view::npos && testing::entriesIn(probe) == 1;
  };
  EXPECT_THROW(pack(nodes, request, onlyTheFirst, {}), ActivityProcessingFailure);
  EXPECT_EQ(calls, 3);
  EXPECT_TRUE(pack({}, request, never, {}).empty());
}

}  // namespace
}  // namespace tessaryn
