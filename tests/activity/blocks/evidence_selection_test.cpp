#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tessaryn/activity/blocks/text_evidence.hpp"

namespace tessaryn {
namespace {

ActivityTextBlock block(std::string text) {
  ActivityTextBlock block;
  block.id = Uuid::random();
  block.text = std::move(text);
  return block;
}

std::string sentence(char letter, std::size_t length) {
  return std::string(length - 1, letter).replace(length / 2, 1, " ") + ".";
}

TEST(ActivityEvidenceSelection, KeepsAtMostTheBlockLimitAndCountsTheRest) {
  std::vector<ActivityTextBlock> blocks;
  blocks.reserve(200);
  for (int index = 0; index < 200; ++index) blocks.push_back(block("Line " + std::to_string(index)));
  const auto evidence = ActivityTextEvidence::selecting(blocks, 0, 0, false);
  EXPECT_EQ(evidence.blocks.size(), 128u);
  EXPECT_GE(evidence.omittedBlocks, 72);
  EXPECT_TRUE(evidence.incomplete);
  // Kept blocks stay in the order they came in.
  EXPECT_EQ(evidence.blocks.front().text, "Line 0");
  EXPECT_TRUE(ActivityTextBlock::validate(evidence.blocks, evidence.omittedBlocks, evidence.omittedCharacters,
                                          evidence.incomplete));
}

TEST(ActivityEvidenceSelection, SplitsOverlongBlocksIntoTheirSentences) {
  auto long1 = block(sentence('a', 500) + " " + sentence('b', 499) + " " + sentence('c', 499));
  long1.region = ActivityContentRegion::main;
  long1.group = 3;
  long1.logicalBlockID = Uuid::random();
  const auto before = block("Before");
  const auto after = block("After");
  const auto evidence = ActivityTextEvidence::selecting({before, long1, after}, 0, 0, false);
  ASSERT_EQ(evidence.blocks.size(), 5u);
  EXPECT_EQ(evidence.blocks[0].id, before.id);
  EXPECT_EQ(evidence.blocks[1].text, sentence('a', 500));
  EXPECT_EQ(evidence.blocks[3].text, sentence('c', 499));
  EXPECT_EQ(evidence.blocks[4].id, after.id);
  std::set<Uuid> ids;
  for (const auto& kept : evidence.blocks) ids.insert(kept.id);
  EXPECT_EQ(ids.size(), 5u);
  EXPECT_FALSE(ids.contains(long1.id));
  EXPECT_EQ(evidence.blocks[2].group, 3);
  EXPECT_EQ(evidence.blocks[2].region, ActivityContentRegion::main);
  EXPECT_FALSE(evidence.blocks[2].logicalBlockID);
  EXPECT_FALSE(evidence.incomplete);

  // Without a sentence end the block stays whole and fails the block check, counted.
  const auto whole = block(std::string(1500, 'x'));
  const auto dropped = ActivityTextEvidence::selecting({whole}, 0, 0, false);
  EXPECT_TRUE(dropped.blocks.empty());
  EXPECT_EQ(dropped.omittedBlocks, 1);
  EXPECT_EQ(dropped.omittedCharacters, 1500);
  EXPECT_TRUE(dropped.incomplete);
}

TEST(ActivityEvidenceSelection, PrefersRelevantBlocksWithinTheCharacterLimit) {
  std::vector<ActivityTextBlock> blocks;
  blocks.reserve(15);
  for (int index = 0; index < 13; ++index) blocks.push_back(block(std::string(1200, 'x')));
  auto relevant = block("The build failed because the cache was stale.");
  blocks.push_back(relevant);
  const auto evidence = ActivityTextEvidence::selecting(blocks, 0, 0, false);
  // 13 full blocks with the relevant one come to 15645 characters: all fit; one more would not.
  EXPECT_EQ(evidence.blocks.size(), 14u);
  blocks.push_back(block(std::string(1200, 'y')));
  const auto over = ActivityTextEvidence::selecting(blocks, 0, 0, false);
  EXPECT_EQ(over.blocks.size(), 14u);
  EXPECT_EQ(over.omittedBlocks, 1);
  EXPECT_EQ(over.omittedCharacters, 1200);
  EXPECT_EQ(over.blocks.back().id, relevant.id);  // Ranked first, kept in its place.
}

TEST(ActivityEvidenceSelection, StaysWithinTheByteBudget) {
  // Each character takes a six-byte escape: a few blocks fill the bytes long before the characters.
  std::vector<ActivityTextBlock> blocks;
  blocks.reserve(11);
  for (int index = 0; index < 10; ++index) blocks.push_back(block(std::string(1000, '\x01')));
  blocks.push_back(block("small"));
  const auto evidence = ActivityTextEvidence::selecting(blocks, 0, 0, false);
  const auto bytes = ActivityTextEvidence::encodedByteCount(evidence);
  EXPECT_LE(bytes, ActivityTextEvidence::maximumEncodedBytes - 256);
  EXPECT_EQ(evidence.blocks.size(), 6u);  // Five escaped blocks and the small one that still fits.
  EXPECT_EQ(evidence.blocks.back().text, "small");
  EXPECT_EQ(evidence.omittedBlocks, 5);
  EXPECT_TRUE(ActivityTextBlock::validate(evidence.blocks, evidence.omittedBlocks, evidence.omittedCharacters,
                                          evidence.incomplete));
}

TEST(ActivityEvidenceSelection, MeasuresTheBudgetToTheByte) {
  constexpr std::int64_t budget = ActivityTextEvidence::maximumEncodedBytes - 256;
  std::vector<ActivityTextBlock> escaped;
  escaped.reserve(5);
  for (int index = 0; index < 5; ++index) escaped.push_back(block(std::string(1050, '\x01')));
  const auto withLast = [&](std::int64_t characters) {
    auto all = escaped;
    all.push_back(block(std::string(static_cast<std::size_t>(characters), 'x')));
    return all;
  };
  const auto probe = ActivityTextEvidence::make(withLast(1), 0, 0, false);
  const std::int64_t exact = 1 + budget - ActivityTextEvidence::encodedByteCount(probe);
  ASSERT_GT(exact, 0);
  ASSERT_LE(exact, 1200);
  EXPECT_EQ(ActivityTextEvidence::selecting(withLast(exact), 0, 0, false).blocks.size(), 6u);
  EXPECT_EQ(ActivityTextEvidence::selecting(withLast(exact + 1), 0, 0, false).blocks.size(), 5u);
}

TEST(ActivityEvidenceSelection, ADuplicateIDIsOmittedEvenWhenTheFirstWasRejected) {
  std::vector<ActivityTextBlock> blocks;
  blocks.reserve(16);
  // Fourteen relevant blocks of 1100 characters come first in the ranking and leave 600 characters.
  for (int index = 0; index < 14; ++index) {
    blocks.push_back(block("The build failed because the cache was stale " + std::string(1054, 'a')));
  }
  auto twin = block("Short twin");
  auto longTwin = twin;
  longTwin.text = "A plain remark " + std::string(985, 'z');  // Ranked above the short twin, but too long.
  blocks.push_back(twin);
  blocks.push_back(longTwin);
  const auto evidence = ActivityTextEvidence::selecting(blocks, 0, 0, false);
  EXPECT_EQ(evidence.blocks.size(), 14u);
  for (const auto& kept : evidence.blocks) EXPECT_NE(kept.id, twin.id);
  EXPECT_EQ(evidence.omittedBlocks, 2);
}

TEST(ActivityEvidenceSelection, ClampsTheGivenCounts) {
  const auto empty = ActivityTextEvidence::selecting({}, 0, 0, false);
  EXPECT_TRUE(empty.blocks.empty());
  EXPECT_FALSE(empty.incomplete);
  EXPECT_TRUE(ActivityTextEvidence::selecting({}, 0, 0, true).incomplete);
  const auto counted = ActivityTextEvidence::selecting({}, 5, 0, false);
  EXPECT_TRUE(counted.incomplete);
  const auto clamped = ActivityTextEvidence::selecting({}, -4, 99999999999, false);
  EXPECT_EQ(clamped.omittedBlocks, 0);
  EXPECT_EQ(clamped.omittedCharacters, 10000000);
  EXPECT_TRUE(clamped.incomplete);
}

}  // namespace
}  // namespace tessaryn
