#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "support/present.hpp"
#include "tessaryn/activity/blocks/text_block.hpp"

namespace tessaryn {
namespace {

ActivityTextBlock at(std::string text, std::optional<ActivityTextBounds> bounds,
                     ActivityCaptureMethod source = ActivityCaptureMethod::accessibility) {
  ActivityTextBlock block;
  block.id = Uuid::random();
  block.text = std::move(text);
  block.source = source;
  block.bounds = bounds;
  return block;
}

ActivityTextBounds box(double x, double y, double height = 0.02) { return {x, y, 0.3, height}; }

std::vector<std::string> textsOf(const std::vector<ActivityTextBlock>& blocks) {
  std::vector<std::string> texts;
  texts.reserve(blocks.size());
  for (const auto& block : blocks) texts.push_back(block.text);
  return texts;
}

using Texts = std::vector<std::string>;

TEST(ActivityReadingOrder, ReadsColumnsLeftToRightAndEachTopToBottom) {
  const auto merged = ActivityTextBlock::merged(
      {at("right top", box(0.54, 0.1)), at("left bottom", box(0.5, 0.4)), at("left top", box(0.53, 0.2)),
       at("far right", ActivityTextBounds{0.9, 0.05, 0.05, 0.02})},
      false);
  EXPECT_EQ(textsOf(merged), (Texts{"left top", "left bottom", "right top", "far right"}));
  EXPECT_EQ(merged[0].group, 0);
  EXPECT_EQ(merged[2].group, 1);
  EXPECT_EQ(merged[3].group, 2);

  // A distance of exactly the tolerance still shares a column.
  const auto edge = ActivityTextBlock::merged({at("a", box(0, 0.2)), at("b", box(0.035, 0.1))}, false);
  EXPECT_EQ(textsOf(edge), (Texts{"b", "a"}));
  EXPECT_EQ(edge[1].group, 0);
}

TEST(ActivityReadingOrder, PutsBlocksWithoutUsableBoundsLastInEdgeOrder) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  std::vector<ActivityTextBlock> blocks = {
      at("nan 1", ActivityTextBounds{nan, 0.1, 0.2, 0.1}),
      at("none 1", std::nullopt),
      at("placed", box(0.2, 0.1)),
      at("zero width", ActivityTextBounds{0.4, 0.1, 0, 0.1}),
      at("minus infinity", ActivityTextBounds{-infinity, 0.1, 0.2, 0.1}),
      at("none 2", std::nullopt),
      at("nan y", ActivityTextBounds{0.3, nan, 0.2, 0.1}),
      at("nan 2", ActivityTextBounds{nan, nan, nan, nan}),
  };
  blocks[1].group = 7;
  const auto merged = ActivityTextBlock::merged(blocks, true);
  EXPECT_EQ(textsOf(merged),
            (Texts{"placed", "nan y", "zero width", "none 1", "none 2", "nan 1", "minus infinity", "nan 2"}));
  EXPECT_EQ(merged[3].group, 7);  // Unplaced blocks keep their group.

  // Many non-finite edges among real ones still sort without fault.
  std::vector<ActivityTextBlock> many;
  for (int index = 0; index < 200; ++index) {
    const double x = index % 3 == 0 ? nan : index % 3 == 1 ? (index % 7) / 10.0 : infinity;
    many.push_back(at(std::to_string(index), ActivityTextBounds{x, 0.1, 0.1, 0.1}));
  }
  EXPECT_EQ(ActivityTextBlock::merged(many, true).size(), 200u);
}

TEST(ActivityReadingOrder, JoinsOnlyOCRLinesThatContinueASentence) {
  const auto ocr = ActivityCaptureMethod::localOCR;
  const auto upper = at("Deploying the service requires access to", box(0.1, 0.10), ocr);
  const auto lower = at("Staging and production", box(0.11, 0.125), ocr);
  const auto pair = [&](const ActivityTextBlock& top, const ActivityTextBlock& bottom) {
    return ActivityTextBlock::isLineContinuation(top, bottom);
  };
  EXPECT_TRUE(pair(upper, lower));

  const struct {
    const char* fault;
    ActivityTextBlock top;
    ActivityTextBlock bottom;
  } faults[] = {
      {"ends a sentence", at("Deploying the service requires access.", box(0.1, 0.10), ocr), lower},
      {"ends with a colon", at("Deploying the service requires this:", box(0.1, 0.10), ocr), lower},
      {"bullet below", upper, at("• Staging and production", box(0.1, 0.125), ocr)},
      {"numbered item below", upper, at("2) Staging and production", box(0.1, 0.125), ocr)},
      {"code above", at("let access = the value of", box(0.1, 0.10), ocr), lower},
      {"code below", upper, at("Staging | production", box(0.1, 0.125), ocr)},
      {"Accessibility lines", at(upper.text, upper.bounds), at(lower.text, lower.bounds)},
      {"edges apart", upper, at(lower.text, box(0.135, 0.125), ocr)},
      {"too far below", upper, at(lower.text, box(0.1, 0.2), ocr)},
      {"above", upper, at(lower.text, box(0.1, 0.05), ocr)},
      {"short upper line", at("Access to", box(0.1, 0.10), ocr), lower},
      {"one word below", upper, at("Staging", box(0.1, 0.125), ocr)},
      {"capital after a plain word", at("Deploying the service needs access", box(0.1, 0.10), ocr), lower},
      {"too long together", at(std::string(1100, 'x') + " y the", box(0.1, 0.10), ocr),
       at("two words " + std::string(100, 'z'), box(0.1, 0.125), ocr)},
  };
  for (const auto& fault : faults) EXPECT_FALSE(pair(fault.top, fault.bottom)) << fault.fault;

  EXPECT_TRUE(pair(at("Deploying the service, once approved,", box(0.1, 0.10), ocr), lower));
  EXPECT_TRUE(pair(at("Deploying the service needs access", box(0.1, 0.10), ocr),
                   at("for staging and production", box(0.1, 0.125), ocr)));
  auto navigation = upper;
  navigation.region = ActivityContentRegion::navigation;
  EXPECT_FALSE(pair(navigation, lower));
  auto documented = lower;
  documented.documentContext = ActivityDocumentContext{"doc", "Doc", std::nullopt};
  EXPECT_FALSE(pair(upper, documented));
}

TEST(ActivityReadingOrder, AJoinedLineKeepsTheFirstIdentityAndTheLowestConfidence) {
  const auto ocr = ActivityCaptureMethod::localOCR;
  auto first = at("Deploying the service requires access to", box(0.1, 0.10), ocr);
  first.confidence = 0.9;
  first.region = ActivityContentRegion::main;
  auto second = at("staging and then to the", box(0.1, 0.125), ocr);
  second.confidence = 0.6;
  const auto third = at("production cluster.", box(0.1, 0.15), ocr);  // No confidence counts as 1.

  const auto merged = ActivityTextBlock::merged({third, second, first}, true);
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0].text, "Deploying the service requires access to staging and then to the production cluster.");
  EXPECT_EQ(merged[0].id, first.id);
  EXPECT_EQ(merged[0].region, ActivityContentRegion::main);
  EXPECT_EQ(merged[0].confidence, 0.6);
  const auto& bounds = testing::present(merged[0].bounds);
  EXPECT_DOUBLE_EQ(bounds.y, 0.1);
  EXPECT_DOUBLE_EQ(bounds.height, 0.07);

  EXPECT_EQ(ActivityTextBlock::merged({first, second, third}, false).size(), 3u);
}

}  // namespace
}  // namespace tessaryn
