#include "tessaryn/activity/synthesis/memory_evidence.hpp"

#include <gtest/gtest.h>

#include "support/diary_fixtures.hpp"
#include "tessaryn/activity/synthesis/memory_prompts.hpp"

namespace tessaryn {
namespace {

using namespace ActivityMemorySynthesis;
using testing::diaryFact;
using testing::morning;

ActivitySourceReference reference(std::string id, std::string title) {
  ActivitySourceReference source;
  source.id = std::move(id);
  source.title = std::move(title);
  return source;
}

ActivityDiaryCandidate candidate(std::string subject = "Release checklist") {
  return ActivityDiaryCandidate::of(diaryFact("f1", "Deploy on Friday.", 14 * 60 + 3, std::move(subject)));
}

TEST(ActivityMemoryEvidence, DescribesEachCandidate) {
  auto seen = candidate();
  EXPECT_EQ(evidenceNode(seen, {}).description,
            "09:14:03 \u00B7 visibleMaterial \u00B7 report \u00B7 Release checklist");
  seen.lastObservedAt = seen.observedAt + 59;
  EXPECT_EQ(evidenceNode(seen, {}).description.find("until"), std::string::npos);
  seen.lastObservedAt = seen.observedAt + 368;
  seen.evidenceBasis = ActivityEvidenceBasis::draft;
  seen.workRole = ActivityWorkRole::decision;
  seen.sourceReferenceIDs = std::vector<std::string>{"src-1", "src-9", "src-2"};
  const auto deploy = reference("src-1", "Deploy guide");
  const auto ticket = reference("src-2", "Ticket 481");
  const auto node = evidenceNode(seen, {{"src-1", &deploy}, {"src-2", &ticket}});
  EXPECT_EQ(node.description,
            "09:14:03 \u00B7 draft \u00B7 decision \u00B7 Release checklist \u00B7 until 09:20:11 \u00B7 src: Deploy "
            "guide");
  EXPECT_EQ(node.text, "Deploy on Friday.");
  EXPECT_EQ(node.factIDs, std::vector<std::string>{"f1"});
}

TEST(ActivityMemoryEvidence, NamesOnlySourcesTheSubjectDoesNot) {
  auto seen = candidate("Deploy guide \u00B7 document unverified");
  const auto deploy = reference("src-1", "Deploy guide");
  const auto other = reference("src-3", "Runbook");
  seen.sourceReferenceIDs = std::vector<std::string>{"src-1"};
  EXPECT_EQ(evidenceNode(seen, {{"src-1", &deploy}}).description.find("src:"), std::string::npos);
  seen.sourceReferenceIDs = std::vector<std::string>{"src-x", "src-y", "src-3"};
  EXPECT_EQ(evidenceNode(seen, {{"src-3", &other}}).description.find("src:"), std::string::npos);
  const auto longTitle = reference("src-1", std::string(80, 't'));
  seen.sourceReferenceIDs = std::vector<std::string>{"src-1"};
  seen.subject = std::string(100, 's');
  const auto description = evidenceNode(seen, {{"src-1", &longTitle}}).description;
  EXPECT_NE(description.find(std::string(90, 's') + " \u00B7 src: " + std::string(70, 't')), std::string::npos);
  EXPECT_EQ(description.find(std::string(91, 's')), std::string::npos);
  EXPECT_EQ(description.find(std::string(71, 't')), std::string::npos);
}

TEST(ActivityMemoryEvidence, WritesTimelineMinutes) {
  const auto line = [](double seconds) {
    return timelineLine({morning(60), morning(60 + seconds), "Xcode", "Package.swift"});
  };
  EXPECT_EQ(line(90), "09:01 Xcode \u00B7 Package.swift (1 min)");
  EXPECT_EQ(line(150), "09:01 Xcode \u00B7 Package.swift (2 min)");
  EXPECT_EQ(line(-30), "09:01 Xcode \u00B7 Package.swift (1 min)");
}

TEST(ActivityMemoryEvidence, FramesPacketsWithTheWindowAndItsGaps) {
  auto request = testing::diaryRequest({diaryFact("f1", "One."), diaryFact("f2", "Two.", 5)});
  const auto nodes = evidenceLines(request);
  const std::string header =
      "10 minutes window 10min-1767344400 on 2026-01-02 (times are UTC). Missing child summaries: 0; facts omitted "
      "upstream: 0. Coverage gaps remain gaps.\n";
  EXPECT_EQ(packetText(nodes, request),
            header +
                "EVIDENCE:\n[E0] 09:00:00 \u00B7 visibleMaterial \u00B7 report \u00B7 Release checklist\nOne.\n\n"
                "[E1] 09:00:05 \u00B7 visibleMaterial \u00B7 report \u00B7 Release checklist\nTwo.");
  EXPECT_EQ(packetText(std::span(nodes).subspan(1), request).find("[E1]"), std::string::npos);

  request.timeline = std::vector<ActivityTimelineEntry>{};
  EXPECT_EQ(packetText(nodes, request).find("FOCUS"), std::string::npos);
  request.level = ActivityDiaryLevel::day;
  request.missingSummaries = 2;
  request.omittedFacts = 5;
  request.context = ActivityDiaryContext{"d0", "c3", morning(-0.5), "Earlier work."};
  request.timeline = std::vector<ActivityTimelineEntry>{{morning(), morning(300), "Xcode", "Package.swift"}};
  EXPECT_EQ(packetText(std::span(nodes).first(1), request),
            "Daily window 10min-1767344400 on 2026-01-02 (times are UTC). Missing child summaries: 2; facts omitted "
            "upstream: 5. Coverage gaps remain gaps.\n"
            "PRIOR WINDOW BACKGROUND ONLY (not evidence of current activity), ending 2026-01-02T08:59:59Z:\n"
            "Earlier work.\nEND BACKGROUND\n\n"
            "FOCUS TIMELINE (UTC, foreground windows; attention only, not work):\n09:00 Xcode \u00B7 Package.swift "
            "(5 min)\n\n"
            "EVIDENCE:\n[E0] 09:00:00 \u00B7 visibleMaterial \u00B7 report \u00B7 Release checklist\nOne.");
  EXPECT_EQ(packetText({}, PacketFrame::of(request).partial()),
            "Daily window 10min-1767344400 on 2026-01-02 (times are UTC). Missing child summaries: 0; facts omitted "
            "upstream: 0. Coverage gaps remain gaps.\nEVIDENCE:\n");
  EXPECT_TRUE(
      finalUserPrompt(request).ends_with("One.\n\n[E1] 09:00:05 \u00B7 visibleMaterial \u00B7 report "
                                         "\u00B7 Release checklist\nTwo." +
                                         std::string(finalSuffix)));
  request.candidates.clear();
  EXPECT_NE(packetText({}, request).find(" on unknown date ("), std::string::npos);
}

}  // namespace
}  // namespace tessaryn
