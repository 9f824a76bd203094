#include "tessaryn/activity/scan/visible_text_scan.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "support/present.hpp"

#include "support/activity/synthetic_tree.hpp"

namespace tessaryn {
namespace {

using testing::present;

using Gap = ActivityCaptureGap;
using Region = ActivityContentRegion;
using testing::SteppingClock;
using testing::SyntheticTree;
using Node = SyntheticTree::Node;

ActivityTextSample scanOf(const SyntheticTree& tree, const ActivityScanSafeguards& safeguards = {}) {
  return ActivityTextCollector::scan(SyntheticTree::root, safeguards, tree.scanCallbacks());
}

std::vector<std::string> blockTexts(const ActivityTextSample& sample) {
  std::vector<std::string> texts;
  for (const auto& block : present(sample.evidence).blocks) texts.push_back(block.text);
  return texts;
}

TEST(ActivityVisibleTextScan, WalksInDocumentOrderAndLeavesOutWhatMayNotBeRead) {
  SyntheticTree tree;
  const Node article = tree.group(SyntheticTree::root, Region::main);
  const Node heading = tree.text(article, "Heading");
  tree.text(heading, "Inside the heading");
  tree.text(article, "   ");
  const Node field = tree.add(article, ActivityRole::textField, "typed secret");
  tree.text(field, "below the field");
  const Node area = tree.add(article, ActivityRole::textArea, "read-only notes");
  tree.info(area).verifiedReadOnly = true;
  tree.add(article, ActivityRole::textArea, "a draft");
  const Node nav = tree.group(SyntheticTree::root, Region::navigation);
  tree.text(nav, "Menu", Region::main);
  tree.link(SyntheticTree::root, heading);  // met again through another parent

  const ActivityTextSample sample = scanOf(tree);
  EXPECT_EQ(blockTexts(sample),
            (std::vector<std::string>{"Heading", "Inside the heading", "   ", "read-only notes", "Menu"}));
  EXPECT_EQ(present(sample.evidence).blocks[0].region, Region::main);
  EXPECT_EQ(present(sample.evidence).blocks.back().region, Region::navigation);  // navigation is never left
  const ActivityCaptureDiagnostics& diagnostics = present(sample.diagnostics);
  EXPECT_EQ(diagnostics.visitedNodes, 10);
  EXPECT_EQ(diagnostics.excludedSubtrees, 2);
  EXPECT_EQ(diagnostics.duplicateNodes, 1);
  EXPECT_EQ(sample.metrics.textCandidates, 5);
  EXPECT_EQ(sample.metrics.readableNodes, 5);
  EXPECT_EQ(sample.metrics.skippedSubtrees, 2);
  EXPECT_EQ(sample.metrics.navigationTextCharacters, 4);
  EXPECT_FALSE(sample.incomplete);
  EXPECT_TRUE(diagnostics.reasons.empty());
  EXPECT_EQ(sample.metrics.scanDiagnostics, sample.diagnostics);
  EXPECT_EQ(tree.reads, 5);
}

TEST(ActivityVisibleTextScan, AnExcludedRootOpensNothing) {
  SyntheticTree tree;
  tree.info(SyntheticTree::root).protected_ = true;
  tree.text(SyntheticTree::root, "hidden below");
  const ActivityTextSample sample = scanOf(tree);
  EXPECT_EQ(present(sample.diagnostics).visitedNodes, 1);
  EXPECT_EQ(present(sample.diagnostics).excludedSubtrees, 1);
  EXPECT_EQ(present(sample.diagnostics).childPages, 0);
  EXPECT_EQ(sample.text, "");
  EXPECT_FALSE(sample.incomplete);
}

// A tree that never ends: every node has two new children.
ActivityScanCallbacks<std::int64_t, std::int64_t> endlessTree(std::int64_t textBytes = 0) {
  ActivityScanCallbacks<std::int64_t, std::int64_t> callbacks;
  callbacks.identity = [](std::int64_t node) { return node; };
  callbacks.inspect = [](std::int64_t) {
    ActivityTextNodeInfo info;
    info.role = ActivityRole::staticText;
    return info;
  };
  // Every page holds a node never seen before, so the walk can only end at a budget.
  auto lastNode = std::make_shared<std::int64_t>(0);
  callbacks.childPage = [lastNode](std::int64_t, std::int64_t offset, std::int64_t) {
    ActivityTextChildrenPage<std::int64_t> page;
    page.nodes = {++*lastNode};
    if (offset == 0) page.nextOffset = 1;
    return page;
  };
  callbacks.readText = [textBytes](std::int64_t) -> std::optional<std::string> {
    if (textBytes == 0) return std::nullopt;
    return std::string(static_cast<std::size_t>(textBytes), 'a');
  };
  callbacks.uptime = [] { return 5.0; };
  return callbacks;
}

TEST(ActivityVisibleTextScan, EveryBudgetEndsTheWalkWithItsGap) {
  const ActivityScanSafeguards defaults;
  {
    const auto sample = ActivityTextCollector::scan<std::int64_t, std::int64_t>(0, defaults, endlessTree());
    EXPECT_EQ(present(sample.diagnostics).visitedNodes, 50000);
    EXPECT_EQ(present(sample.diagnostics).reasons, std::vector<Gap>{Gap::nodeSafeguard});
    EXPECT_EQ(present(sample.diagnostics).unknownCoverageGaps, 1);
    EXPECT_TRUE(sample.incomplete);
  }
  {
    auto callbacks = endlessTree();
    callbacks.uptime = SteppingClock(0.001);
    const auto sample = ActivityTextCollector::scan<std::int64_t, std::int64_t>(0, defaults, callbacks);
    EXPECT_EQ(present(sample.diagnostics).reasons, std::vector<Gap>{Gap::watchdog});
    EXPECT_GE(present(sample.diagnostics).elapsedMilliseconds, 12000);
  }
  {
    // 1 MiB of text per node: the seventeenth passes 16 MiB and is dropped whole.
    const auto sample = ActivityTextCollector::scan<std::int64_t, std::int64_t>(0, defaults, endlessTree(1048576));
    EXPECT_EQ(present(sample.diagnostics).reasons, std::vector<Gap>{Gap::evidenceMemorySafeguard});
    EXPECT_EQ(present(sample.diagnostics).capturedUTF8Bytes, 16777216);
    EXPECT_EQ(present(sample.diagnostics).knownOmittedCharacters, 1048576);
    EXPECT_EQ(present(sample.diagnostics).visitedNodes, 17);
  }
  {
    auto callbacks = endlessTree();
    std::int64_t resident = 100000000;
    callbacks.residentMemory = [&resident]() -> std::optional<std::int64_t> { return resident += 1048576; };
    const auto sample = ActivityTextCollector::scan<std::int64_t, std::int64_t>(0, defaults, callbacks);
    EXPECT_EQ(present(sample.diagnostics).reasons, std::vector<Gap>{Gap::residentMemorySafeguard});
    EXPECT_EQ(present(sample.diagnostics).residentBytesBefore, 100000000 + 1048576);
    EXPECT_EQ(present(present(sample.diagnostics).residentBytesPeak) -
                  present(present(sample.diagnostics).residentBytesBefore),
              65 * 1048576 + 1048576);
  }
  {
    auto callbacks = endlessTree();
    int asked = 0;
    callbacks.isCancelled = [&asked] { return ++asked > 10; };
    const auto sample = ActivityTextCollector::scan<std::int64_t, std::int64_t>(0, defaults, callbacks);
    EXPECT_EQ(present(sample.diagnostics).reasons, std::vector<Gap>{Gap::cancelled});
  }
  {
    SyntheticTree wide;
    for (int index = 0; index < 200; ++index) wide.text(SyntheticTree::root, "item " + std::to_string(index));
    const auto sample = scanOf(wide);
    EXPECT_EQ(wide.pages, 4 + 200);  // the root's pages of 64, and one empty page per item
    EXPECT_EQ(present(sample.evidence).blocks.size(), 200u);
    EXPECT_EQ(present(sample.evidence).blocks.back().text, "item 199");
  }
}

// A budget that began before the walk is spent from its origin: the time and the memory growth
// taken before the walk count, and the diagnostics measure from there.
TEST(ActivityVisibleTextScan, CountsItsBudgetFromAnOriginHandedIn) {
  SyntheticTree tree;
  tree.text(SyntheticTree::root, "read");
  auto callbacks = tree.scanCallbacks();  // the clock stands at 100 s
  callbacks.residentMemory = [] { return std::optional<std::int64_t>(500); };
  ActivityScanSafeguards safeguards;
  safeguards.seconds = 10;
  safeguards.maximumResidentGrowth = 100;
  struct Case {
    const char* origin;
    ActivityScanOrigin given;
    std::vector<Gap> gaps;
  };
  for (const Case& test :
       {Case{"just now", {.uptime = 100, .residentMemory = 450}, {}},
        Case{"the time spent before", {.uptime = 90, .residentMemory = 500}, {Gap::watchdog}},
        Case{"the memory taken before", {.uptime = 100, .residentMemory = 399}, {Gap::residentMemorySafeguard}}}) {
    const auto sample = ActivityTextCollector::scan(SyntheticTree::root, safeguards, callbacks, test.given);
    const auto& diagnostics = present(sample.diagnostics);
    EXPECT_EQ(diagnostics.reasons, test.gaps) << test.origin;
    EXPECT_EQ(diagnostics.residentBytesBefore, test.given.residentMemory) << test.origin;
    EXPECT_EQ(diagnostics.elapsedMilliseconds, static_cast<std::int64_t>((100 - test.given.uptime) * 1000))
        << test.origin;
  }
}

TEST(ActivityVisibleTextScan, BudgetsHoldAtTheirExactBounds) {
  SyntheticTree tree;
  tree.text(SyntheticTree::root, "four");
  tree.text(SyntheticTree::root, "five!");
  ActivityScanSafeguards safeguards;
  safeguards.maximumEvidenceBytes = 9;
  EXPECT_FALSE(scanOf(tree, safeguards).incomplete);
  safeguards.maximumEvidenceBytes = 8;
  const auto cut = scanOf(tree, safeguards);
  EXPECT_EQ(present(cut.diagnostics).knownOmittedCharacters, 5);
  EXPECT_EQ(blockTexts(cut), std::vector<std::string>{"four"});

  safeguards = {};
  safeguards.maximumNodes = 2;
  const auto counted = scanOf(tree, safeguards);
  EXPECT_EQ(present(counted.diagnostics).visitedNodes, 2);
  EXPECT_EQ(present(counted.diagnostics).reasons, std::vector<Gap>{Gap::nodeSafeguard});

  auto callbacks = tree.scanCallbacks();
  std::vector<std::int64_t> readings{1000, 1064, 1064, 1064, 1064, 1064, 1064, 1064, 1065};
  std::size_t next = 0;
  callbacks.residentMemory = [&]() -> std::optional<std::int64_t> {
    return readings[std::min(next++, readings.size() - 1)];
  };
  safeguards = {};
  safeguards.maximumResidentGrowth = 64;
  EXPECT_FALSE(ActivityTextCollector::scan(SyntheticTree::root, safeguards, callbacks).incomplete);
  readings = {1000, 1065};
  next = 0;
  const auto grown = ActivityTextCollector::scan(SyntheticTree::root, safeguards, callbacks);
  EXPECT_EQ(present(grown.diagnostics).reasons, std::vector<Gap>{Gap::residentMemorySafeguard});
  EXPECT_EQ(present(grown.diagnostics).visitedNodes, 0);
}

TEST(ActivityVisibleTextScan, CountsEveryUnreadablePageButListsTheGapOnce) {
  SyntheticTree tree;
  for (int index = 0; index < 3; ++index) {
    const Node group = tree.group(SyntheticTree::root);
    tree.failChildren(group);
    tree.text(group, "under a failing group");
  }
  const Node stalled = tree.group(SyntheticTree::root);
  tree.stallChildren(stalled);
  tree.text(stalled, "first");
  tree.text(stalled, "second");
  ActivityScanSafeguards safeguards;
  safeguards.childPageSize = 0;  // pages of one child
  const auto sample = scanOf(tree, safeguards);
  EXPECT_EQ(present(sample.diagnostics).reasons, std::vector<Gap>{Gap::unreadableChildren});
  EXPECT_EQ(present(sample.diagnostics).unknownCoverageGaps, 4);
  EXPECT_EQ(present(sample.evidence).blocks.size(), 4u);  // the stalled group's first page is still walked
  EXPECT_TRUE(sample.incomplete);
}

// A text the tree holds but cannot give is counted as omitted, and the walk goes on to the next.
TEST(ActivityVisibleTextScan, CountsATextThatCannotBeReadAndGoesOn) {
  SyntheticTree tree;
  const Node unreadable = tree.text(SyntheticTree::root, "never given");
  tree.text(SyntheticTree::root, "read after it");
  auto callbacks = tree.scanCallbacks();
  callbacks.readText = [&tree, unreadable](Node node) {
    return node == unreadable ? ActivityReadText::unreadable(40) : ActivityReadText(tree.readText(node));
  };
  const auto sample = ActivityTextCollector::scan(SyntheticTree::root, {}, callbacks);
  const auto& diagnostics = present(sample.diagnostics);
  EXPECT_EQ(diagnostics.reasons, std::vector<Gap>{Gap::textReadFailure});
  EXPECT_EQ(diagnostics.knownOmittedCharacters, 40);
  EXPECT_EQ(sample.text, "read after it");
  EXPECT_TRUE(sample.incomplete);
}

TEST(ActivityVisibleTextScan, ACycleEndsAndItsNodesAreReadOnce) {
  SyntheticTree tree;
  const Node group = tree.group(SyntheticTree::root);
  tree.text(group, "once");
  tree.link(group, SyntheticTree::root);
  tree.link(group, group);
  const auto sample = scanOf(tree);
  EXPECT_EQ(blockTexts(sample), std::vector<std::string>{"once"});
  EXPECT_EQ(present(sample.diagnostics).duplicateNodes, 2);
  EXPECT_FALSE(sample.incomplete);
}

TEST(ActivityVisibleTextScan, CutsOverLongTextIntoBlocksThatJoinBack) {
  std::string sentence;
  while (sentence.size() < 3000) sentence += "word ";
  SyntheticTree tree;
  tree.text(SyntheticTree::root, sentence);
  const auto sample = scanOf(tree);
  ASSERT_EQ(present(sample.evidence).blocks.size(), 3u);
  EXPECT_EQ(ActivityTextBlock::joinedText(present(sample.evidence).blocks), sentence);
  EXPECT_EQ(present(sample.diagnostics).fragmentCharacters, 3000);
  EXPECT_EQ(present(sample.diagnostics).capturedCharacters, 3000);
  EXPECT_EQ(sample.metrics.readableNodes, 1);
}

TEST(ActivityVisibleTextScan, ReportsElapsedTimeInWholeClampedMilliseconds) {
  SyntheticTree tree;
  auto callbacks = tree.scanCallbacks();
  callbacks.uptime = SteppingClock(0.0015);
  EXPECT_EQ(present(ActivityTextCollector::scan(SyntheticTree::root, {}, callbacks).diagnostics).elapsedMilliseconds,
            4);
  callbacks.uptime = SteppingClock(-1);
  EXPECT_EQ(present(ActivityTextCollector::scan(SyntheticTree::root, {}, callbacks).diagnostics).elapsedMilliseconds,
            0);
  ActivityScanSafeguards safeguards;
  safeguards.seconds = 1e12;
  callbacks.uptime = SteppingClock(1e6);
  EXPECT_EQ(
      present(ActivityTextCollector::scan(SyntheticTree::root, safeguards, callbacks).diagnostics).elapsedMilliseconds,
      100000000);
}

TEST(ActivityVisibleTextScan, ReadsTheClockAndMemoryInTheirOrder) {
  SyntheticTree tree;
  tree.text(SyntheticTree::root, "Only");
  auto callbacks = tree.scanCallbacks();
  std::string calls;
  double now = 0;
  callbacks.uptime = [&] {
    calls += 'T';
    return now += 1;
  };
  callbacks.residentMemory = [&]() -> std::optional<std::int64_t> {
    calls += 'M';
    return 1024;
  };
  callbacks.isCancelled = [&] {
    calls += 'C';
    return false;
  };
  ActivityTextCollector::scan(SyntheticTree::root, {}, callbacks);
  // Start: clock, then baseline. Before each item: memory, cancellation, clock. Finish: memory,
  // then the clock for the elapsed time.
  EXPECT_EQ(calls, "TM" + std::string("MCT") + "MCT" + "MCT" + "MCT" + "MT");
}

}  // namespace
}  // namespace tessaryn
