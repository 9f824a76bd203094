#include "tessaryn/activity/evidence/excerpt_selection.hpp"

#include <gtest/gtest.h>

#include "candidates.hpp"
#include "support/activity/observation_builder.hpp"
#include "tessaryn/activity/evidence/interaction_line.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {
namespace {

using namespace ActivityExcerptSelection;
using testing::candidate;
using testing::ObservationBuilder;

std::vector<std::string> idsOf(const std::vector<ActivityExcerptCandidate>& list) {
  std::vector<std::string> ids;
  ids.reserve(list.size());
  for (const auto& item : list) ids.push_back(item.id);
  return ids;
}

TEST(ActivityExcerptSelection, OffersSupportedStatementsOfTheShownText) {
  const ActivityObservation seen =
      ObservationBuilder()
          .block("Home\nSettings", ActivityContentRegion::navigation)
          .block("The release moves to Thursday because the security review slipped. Thanks!")
          .block("Marco approved the schema migration for the billing tables.")
          .interaction(ActivityInteraction::Kind::draft, "Reply", "I will post the new date in the channel today.");
  const std::string shown = ActivityRecall::interactionLine(seen);
  const auto offered = candidates({seen}, shown, 12, 3000);
  ASSERT_EQ(idsOf(offered), (std::vector<std::string>{"C1", "C2", "C3"}));
  EXPECT_EQ(offered[0].detail.evidenceKind, "draft");
  EXPECT_EQ(offered[1].detail.text, "The release moves to Thursday because the security review slipped.");
  for (const auto& item : offered) EXPECT_EQ(item.bundleID, "com.example.editor");

  // Only what the model is shown may be offered, and no more than the limits allow.
  EXPECT_TRUE(candidates({seen}, "an unrelated prompt", 12, 3000).empty());
  EXPECT_EQ(candidates({seen}, shown, 1, 3000).size(), 1u);
  const auto fitted = candidates({seen}, shown, 12, 70);
  std::size_t characters = 0;
  for (const auto& item : fitted) characters += characterCount(item.detail.text);
  EXPECT_LE(characters, 70u);
  EXPECT_FALSE(fitted.empty());
}

TEST(ActivityExcerptSelection, PreparationDropsRepeatsAndSupersededCounts) {
  const auto prepared = preparedCandidates({
      candidate("A", "The cache is warm"),
      candidate("B", "The  cache is warm"),
      candidate("C", "3 tests failed"),
      candidate("D", "The parser rewrite is done"),
      candidate("E", "all 42 tests passed"),
  });
  EXPECT_EQ(idsOf(prepared.candidates), (std::vector<std::string>{"A", "D", "E"}));
  EXPECT_EQ(prepared.dropped, 2u);
  // One that covers an accepted candidate takes its place.
  const auto replaced = preparedCandidates(
      {candidate("A", "all 42 tests passed"), candidate("B", "all 42 tests passed including browser")});
  EXPECT_EQ(idsOf(replaced.candidates), std::vector<std::string>{"B"});
}

TEST(ActivityExcerptSelection, ResolvesTheFirstSixteenIDsOnce) {
  std::vector<ActivityExcerptCandidate> offered;
  for (int index = 1; index <= 6; ++index)
    offered.push_back(candidate("C" + std::to_string(index), "text " + std::to_string(index)));
  const auto resolution = resolveSelection({"C2", "C2", "X9", "C1", "C3", "C4", "C5"}, offered);
  ASSERT_EQ(resolution.details.size(), 4u);
  EXPECT_EQ(resolution.details[0].text, "text 2");
  EXPECT_EQ(resolution.unresolved, 1);
  std::vector<std::string> many(16, "X");
  many.push_back("C1");
  EXPECT_TRUE(resolveSelection(many, offered).details.empty());
}

TEST(ActivityExcerptSelection, ListsCandidatesOneLineEach) {
  auto item = candidate("C1", "First line\nsecond line");
  const std::string prompt = candidatePrompt({item, candidate("C2", "Other")});
  EXPECT_EQ(std::count(prompt.begin(), prompt.end(), '\n'), 2);
  EXPECT_NE(prompt.find("[C1] Release plan · document unverified · Editor: First line second line"), std::string::npos);
  EXPECT_FALSE(instructions.empty());
}

}  // namespace
}  // namespace tessaryn
