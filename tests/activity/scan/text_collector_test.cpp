#include "tessaryn/activity/scan/text_collector.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "support/activity/synthetic_tree.hpp"
#include "support/present.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {
namespace {

using testing::present;

using Region = ActivityContentRegion;
using testing::SteppingClock;
using testing::SyntheticTree;
using Node = SyntheticTree::Node;

// Prose of exactly `length` characters (at least 40), which reads as body text, marked by `tag`.
std::string prose(std::size_t length, char tag) {
  std::string text = std::string(1, tag) + " the team reviewed the plan and agreed on it";
  while (text.size() < length - 1) text += " and more";
  text.resize(length - 1);
  if (text.back() == ' ') text.back() = 'x';
  return text + ".";
}

ActivityTextSample collectOf(const SyntheticTree& tree, std::int64_t maximumCharacters,
                             std::int64_t maximumNodes = 1000) {
  return ActivityTextCollector::collect(SyntheticTree::root, maximumNodes, maximumCharacters, 10.0,
                                        tree.collectCallbacks());
}

// A collection of the whole tree, and the tag of each text in the order that it was read.
std::pair<ActivityTextSample, std::vector<char>> collectNotingReadOrder(const SyntheticTree& tree) {
  std::vector<char> readTags;
  auto callbacks = tree.collectCallbacks();
  callbacks.readText = [&](Node node, double) {
    const auto text = tree.readText(node);
    readTags.push_back(present(text).front());
    return text;
  };
  ActivityTextSample sample = ActivityTextCollector::collect(SyntheticTree::root, 1000, 2000, 10.0, callbacks);
  return {std::move(sample), std::move(readTags)};
}

Node textAt(SyntheticTree& tree, Node parent, std::string text, double position, Region region = Region::unknown) {
  const Node node = tree.text(parent, std::move(text), region);
  tree.info(node).viewportPosition = position;
  return node;
}

TEST(ActivityTextCollector, WithoutANodeBudgetNothingIsInspected) {
  SyntheticTree tree;
  const auto sample = collectOf(tree, 100, 0);
  EXPECT_EQ(tree.inspections, 0);
  EXPECT_TRUE(sample.incomplete);
  EXPECT_TRUE(sample.metrics.bounded);
  EXPECT_EQ(sample.text, "");
  EXPECT_FALSE(sample.diagnostics);
}

TEST(ActivityTextCollector, AnExcludedRootGivesNothingAndIsComplete) {
  SyntheticTree tree;
  tree.info(SyntheticTree::root).hidden = true;
  tree.text(SyntheticTree::root, "below");
  const auto sample = collectOf(tree, 100);
  EXPECT_EQ(sample.metrics.visitedNodes, 1);
  EXPECT_EQ(sample.metrics.skippedSubtrees, 1);
  EXPECT_EQ(sample.text, "");
  EXPECT_FALSE(sample.incomplete);
}

TEST(ActivityTextCollector, KeepsARepeatedTextAsEvidenceButOnceInTheText) {
  SyntheticTree tree;
  tree.text(SyntheticTree::root, "Save");
  tree.text(SyntheticTree::root, "Save");
  const auto sample = collectOf(tree, 100);
  EXPECT_EQ(present(sample.evidence).blocks.size(), 2u);
  EXPECT_EQ(sample.text, "Save");
  EXPECT_EQ(sample.metrics.readableNodes, 1);
}

TEST(ActivityTextCollector, ReadsMainContentBeforeNavigationWhereverItIs) {
  SyntheticTree tree;
  const Node sidebar = tree.group(SyntheticTree::root, Region::navigation);
  for (int index = 0; index < 20; ++index) tree.text(tree.group(sidebar), "link " + std::to_string(index));
  const Node article = tree.group(SyntheticTree::root, Region::main);
  tree.text(tree.group(article), prose(60, 'a'));
  std::vector<Node> readOrder;
  auto callbacks = tree.collectCallbacks();
  callbacks.readText = [&](Node node, double) {
    readOrder.push_back(node);
    return tree.readText(node);
  };
  const auto sample = ActivityTextCollector::collect(SyntheticTree::root, 1000, 2000, 10.0, callbacks);
  ASSERT_EQ(readOrder.size(), 21u);
  EXPECT_EQ(present(sample.evidence).blocks.size(), 21u);
  EXPECT_EQ(readOrder.front(), static_cast<Node>(tree.size() - 1));  // the article's text
  EXPECT_EQ(sample.metrics.mainTextCharacters, 60);
}

TEST(ActivityTextCollector, ReadsTheTopThenFromTheBottomUpAndWritesTopToBottom) {
  SyntheticTree tree;
  const Node article = tree.group(SyntheticTree::root, Region::main);
  const double positions[] = {10, 50, 30, 20};
  const char tags[] = {'a', 'b', 'c', 'd'};
  for (int index = 0; index < 4; ++index) textAt(tree, article, prose(60, tags[index]), positions[index]);
  const auto [sample, readTags] = collectNotingReadOrder(tree);
  EXPECT_EQ(readTags, (std::vector<char>{'a', 'b', 'c', 'd'}));
  EXPECT_EQ(sample.text, prose(60, 'a') + "\n" + prose(60, 'd') + "\n" + prose(60, 'c') + "\n" + prose(60, 'b'));
  EXPECT_FALSE(sample.incomplete);
}

TEST(ActivityTextCollector, OrdersTextsWithAPositionBeforeThoseWithout) {
  SyntheticTree tree;
  const Node article = tree.group(SyntheticTree::root, Region::main);
  tree.text(article, prose(60, 'a'));
  textAt(tree, article, prose(60, 'b'), 40);
  tree.text(article, prose(60, 'c'));
  textAt(tree, article, prose(60, 'd'), 20);
  const auto [sample, readTags] = collectNotingReadOrder(tree);
  // 'a' leads as the first main text by its walk order; then positions from the bottom up.
  EXPECT_EQ(readTags, (std::vector<char>{'a', 'b', 'd', 'c'}));
  EXPECT_EQ(sample.text, prose(60, 'd') + "\n" + prose(60, 'b') + "\n" + prose(60, 'a') + "\n" + prose(60, 'c'));
}

TEST(ActivityTextCollector, KeepsTheHeadAndTheTailOfLongContent) {
  const char tags[] = {'a', 'b', 'c', 'd', 'e', 'f'};
  SyntheticTree tree;
  const Node article = tree.group(SyntheticTree::root, Region::main);
  for (int index = 0; index < 6; ++index) textAt(tree, article, prose(200, tags[index]), 10.0 * (index + 1));
  // The first and the last three are chosen; their shares of 697 characters excerpt each of them.
  const auto sample = collectOf(tree, 700);
  EXPECT_TRUE(sample.incomplete);
  EXPECT_EQ(sample.metrics.readableNodes, 4);
  EXPECT_EQ(characterCount(sample.text), 700u);
  EXPECT_EQ(sample.text.front(), 'a');
  for (const char* kept : {"\nd", "\ne", "\nf"}) EXPECT_NE(sample.text.find(kept), std::string::npos) << kept;
  for (const char* left : {"\nb", "\nc"}) EXPECT_EQ(sample.text.find(left), std::string::npos) << left;

  // Four are chosen however small the budget: shares of 62 characters leave room only for marks.
  SyntheticTree small;
  for (int index = 0; index < 6; ++index) textAt(small, SyntheticTree::root, prose(100, tags[index]), index + 1.0);
  const auto tight = collectOf(small, 250);
  EXPECT_TRUE(tight.incomplete);
  EXPECT_EQ(tight.metrics.readableNodes, 4);
  const std::string mark = "[\u2026 visible excerpt \u2026]";
  EXPECT_EQ(tight.text, mark + "\n" + mark + "\n" + mark + "\n" + mark);
}

TEST(ActivityTextCollector, GivesNavigationAtMostThreeHundredCharacters) {
  SyntheticTree tree;
  const Node menu = tree.group(SyntheticTree::root, Region::navigation);
  for (int index = 0; index < 40; ++index) tree.text(menu, "Menu entry " + std::to_string(index));
  tree.text(SyntheticTree::root, prose(200, 'p'), Region::main);
  const auto sample = collectOf(tree, 2000);
  EXPECT_LE(present(sample.metrics.navigationTextCharacters), 300);
  EXPECT_EQ(sample.metrics.mainTextCharacters, 200);
  EXPECT_TRUE(sample.incomplete);
  EXPECT_EQ(collectOf(tree, 0).metrics.navigationTextCharacters, 0);
}

TEST(ActivityTextCollector, ExcerptsALongTextWhenReadAndAgainToItsShare) {
  SyntheticTree tree;
  tree.text(SyntheticTree::root, prose(10000, 'l'), Region::main);
  const auto sample = collectOf(tree, 2000);
  EXPECT_TRUE(sample.incomplete);
  EXPECT_EQ(characterCount(sample.text), 2000u);
  EXPECT_NE(sample.text.find("visible excerpt"), std::string::npos);
  // The block holds the text as read; a single sentence that long cannot be kept, and is counted.
  EXPECT_EQ(present(sample.evidence).omittedCharacters, 10000);
}

TEST(ActivityTextCollector, IsNavigationHeavyOnlyWithSixLabelsOutweighingTheBody) {
  SyntheticTree five;
  SyntheticTree six;
  for (int index = 0; index < 5; ++index) {
    five.text(SyntheticTree::root, "Tab " + std::to_string(index), Region::navigation);
    six.text(SyntheticTree::root, "Tab " + std::to_string(index), Region::navigation);
  }
  six.text(SyntheticTree::root, "Tab 5", Region::navigation);
  EXPECT_FALSE(present(collectOf(five, 2000).metrics.navigationHeavy));
  EXPECT_TRUE(present(collectOf(six, 2000).metrics.navigationHeavy));
}

TEST(ActivityTextCollector, StopsTheWalkAtItsShareOfTheTime) {
  SyntheticTree tree;
  for (int index = 0; index < 100; ++index) tree.text(tree.group(SyntheticTree::root), prose(60, 'x'));
  auto callbacks = tree.collectCallbacks();
  callbacks.uptime = SteppingClock(0.01);
  const auto sample = ActivityTextCollector::collect(SyntheticTree::root, 1000, 2000, 1.0, callbacks);
  EXPECT_TRUE(sample.incomplete);
  EXPECT_LT(tree.inspections, 201);
}

}  // namespace
}  // namespace tessaryn
