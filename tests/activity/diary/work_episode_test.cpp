#include "tessaryn/activity/diary/work_episode.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/diary_fixtures.hpp"
#include "tessaryn/foundation/json/activity_wire.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"

namespace tessaryn {
namespace {

using testing::diaryFact;
using testing::morning;

// A fact of a document with a work role, `seconds` into the morning.
ActivityDiaryFact workFact(std::string id, double seconds, std::string document = "https://example.com/doc-a",
                           ActivityWorkRole role = ActivityWorkRole::report) {
  auto fact = diaryFact(std::move(id), "Captured statement: Step " + std::to_string(seconds) + " ran.", seconds);
  fact.workRole = role;
  fact.sourceDocumentID = std::move(document);
  return fact;
}

ActivityDiaryFact request(std::string id, double seconds, std::string document = "https://example.com/doc-a") {
  auto fact = workFact(std::move(id), seconds, std::move(document), ActivityWorkRole::request);
  fact.text = "Visible request (author unverified): Please ship item " + std::to_string(static_cast<int>(seconds));
  return fact;
}

TEST(ActivityWorkEpisode, OnlyFactsWithARoleOrAnObservedInteractionTakePart) {
  EXPECT_TRUE(ActivityWorkEpisode::episodes({}).empty());
  auto drafted = diaryFact("d", "Typed text", 1);
  drafted.evidenceBasis = ActivityEvidenceBasis::draft;
  EXPECT_TRUE(ActivityWorkEpisode::episodes({diaryFact("v", "Seen", 0), drafted}).empty());

  const auto episodes = ActivityWorkEpisode::episodes({testing::interactionFact("i", "Viewed: Files", 3)});
  ASSERT_EQ(episodes.size(), 1u);
  EXPECT_EQ(episodes[0].id, "episode-0");
  EXPECT_EQ(episodes[0].eventKinds, std::vector<std::string>{"observed interaction"});
  EXPECT_FALSE(episodes[0].scopeVerified);
}

TEST(ActivityWorkEpisode, KeepsTheLatestPromptsFirstAndCountsTheRest) {
  std::vector<ActivityDiaryFact> facts;
  facts.reserve(20);
  for (int index = 0; index < 10; ++index) facts.push_back(request("r" + std::to_string(index), index * 2));
  for (int index = 0; index < 10; ++index) facts.push_back(workFact("o" + std::to_string(index), index * 2 + 1));
  facts[3].lastObservedAt = morning(500);

  const auto episodes = ActivityWorkEpisode::episodes(facts);
  ASSERT_EQ(episodes.size(), 1u);
  const auto& episode = episodes[0];
  EXPECT_EQ(episode.omittedFacts, 4);
  ASSERT_EQ(episode.factIDs.size(), 16u);
  EXPECT_TRUE(std::is_sorted(episode.factIDs.begin(), episode.factIDs.end(), [&](const auto& a, const auto& b) {
    const auto time = [&](const std::string& id) {
      return std::find_if(facts.begin(), facts.end(), [&](const auto& fact) { return fact.id == id; })->observedAt;
    };
    return time(a) < time(b);
  }));
  for (int index = 0; index < 10; ++index) {
    EXPECT_NE(std::find(episode.factIDs.begin(), episode.factIDs.end(), "r" + std::to_string(index)),
              episode.factIDs.end());
  }
  for (int index = 0; index < 4; ++index) {
    EXPECT_EQ(std::find(episode.factIDs.begin(), episode.factIDs.end(), "o" + std::to_string(index)),
              episode.factIDs.end());
  }
  ASSERT_EQ(episode.visiblePrompts.size(), 8u);
  EXPECT_EQ(episode.visiblePrompts.front(), "Please ship item 4");
  EXPECT_EQ(episode.visiblePrompts.back(), "Please ship item 18");
  EXPECT_EQ(episode.subject, "Release checklist");
  EXPECT_EQ(episode.startedAt, morning(0));
  // Set by a fact that is not kept.
  EXPECT_EQ(episode.lastObservedAt, morning(500));
  EXPECT_EQ(episode.eventKinds, (std::vector<std::string>{"report", "request"}));
  EXPECT_TRUE(episode.scopeVerified);
}

TEST(ActivityWorkEpisode, GroupsByDocumentOrBySubjectAndDiscoverySources) {
  const auto withoutDocument = [](std::string id, double seconds, std::vector<std::string> discoveries) {
    auto fact = workFact(std::move(id), seconds);
    fact.sourceDocumentID.reset();
    fact.discoveryReferenceIDs = std::move(discoveries);
    return fact;
  };
  EXPECT_EQ(ActivityWorkEpisode::episodes({withoutDocument("a", 0, {"s1"}), withoutDocument("b", 1, {"s2"})}).size(),
            2u);
  const auto same =
      ActivityWorkEpisode::episodes({withoutDocument("a", 0, {"s1", "s2"}), withoutDocument("b", 1, {"s2", "s1"})});
  ASSERT_EQ(same.size(), 1u);
  EXPECT_EQ(same[0].discoveryReferenceIDs, (std::vector<std::string>{"s1", "s2"}));
  EXPECT_FALSE(same[0].scopeVerified);

  // Equal earliest times order the groups by key; far-apart facts of one document stay together.
  const auto ordered = ActivityWorkEpisode::episodes(
      {workFact("b1", 5, "doc-b"), workFact("a1", 5, "doc-a"), workFact("b2", 9000, "doc-b")});
  ASSERT_EQ(ordered.size(), 2u);
  EXPECT_EQ(ordered[0].factIDs, std::vector<std::string>{"a1"});
  EXPECT_EQ(ordered[1].factIDs, (std::vector<std::string>{"b1", "b2"}));
  EXPECT_EQ(ordered[1].id, "episode-1");
}

TEST(ActivityWorkEpisode, ScopeIsVerifiedOnlyWhenEveryKeptFactHasAnOpenableDocument) {
  const std::pair<std::vector<std::string>, bool> cases[] = {
      {{"https://example.com/a", "https://example.com/a"}, true},
      {{"file:///home/me/notes.md", "file:///home/me/notes.md"}, true},
      {{"claude-artifact:abc", "claude-artifact:abc"}, true},
      {{"Release notes"}, false},
      {{"HTTPS://example.com/a"}, false},
  };
  for (const auto& [documents, verified] : cases) {
    std::vector<ActivityDiaryFact> facts;
    facts.reserve(documents.size());
    for (std::size_t index = 0; index < documents.size(); ++index) {
      facts.push_back(workFact("f" + std::to_string(index), static_cast<double>(index), documents[index]));
    }
    const auto episodes = ActivityWorkEpisode::episodes(facts);
    ASSERT_EQ(episodes.size(), 1u) << documents[0];
    EXPECT_EQ(episodes[0].scopeVerified, verified) << documents[0];
  }
}

TEST(ActivityWorkEpisode, AtMostSixteenEpisodesAndTheSameWhateverTheInputOrder) {
  std::vector<ActivityDiaryFact> facts;
  for (int group = 0; group < 17; ++group) {
    const std::string document = "https://example.com/" + std::to_string(group);
    facts.push_back(workFact("g" + std::to_string(group) + "-late", group + 100, document));
    facts.push_back(workFact("g" + std::to_string(group) + "-early", group, document));
  }
  const auto episodes = ActivityWorkEpisode::episodes(facts);
  ASSERT_EQ(episodes.size(), 16u);
  for (const auto& episode : episodes) EXPECT_NE(episode.factIDs[0], "g16-early");

  std::reverse(facts.begin(), facts.end());
  EXPECT_EQ(ActivityWorkEpisode::episodes(facts), episodes);
}

TEST(ActivityWorkEpisode, AnEmptyGroupAndTheCodingOfAllElevenKeys) {
  const auto empty = ActivityWorkEpisode::make(3, {});
  EXPECT_EQ(empty.id, "episode-3");
  EXPECT_EQ(empty.subject, "Source unverified");
  EXPECT_EQ(empty.startedAt, Date::distantPast());
  EXPECT_EQ(empty.lastObservedAt, Date::distantPast());

  const auto episode = ActivityWorkEpisode::episodes({request("r", 0)}).at(0);
  const auto line = ActivityWire::encode(episode);
  EXPECT_EQ(TessarynJSON::decode<ActivityWorkEpisode>(line), episode);
  EXPECT_THROW(TessarynJSON::decode<ActivityWorkEpisode>(
                   R"({"id":"episode-0","subject":"s","startedAt":"2026-01-02T09:00:00Z",)"
                   R"("lastObservedAt":"2026-01-02T09:00:00Z","visiblePrompts":[],"omittedFacts":0,)"
                   R"("factIDs":[],"sourceReferenceIDs":[],"discoveryReferenceIDs":[],"eventKinds":[]})"),
               std::exception);
}

}  // namespace
}  // namespace tessaryn
