#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "tessaryn/activity/blocks/text_block.hpp"
#include "tessaryn/activity/blocks/text_evidence.hpp"

namespace tessaryn {
namespace {

ActivityTextBlock validBlock(std::string text = "Visible text") {
  ActivityTextBlock block;
  block.id = Uuid::random();
  block.text = std::move(text);
  block.bounds = ActivityTextBounds{0.1, 0.1, 0.5, 0.05};
  return block;
}

TEST(ActivityTextBlock, PassesTheBlockCheckOnlyWithinEveryLimit) {
  using Change = std::function<void(ActivityTextBlock&)>;
  const struct {
    const char* change;
    Change apply;
    bool valid;
  } cases[] = {
      {"unchanged", [](auto&) {}, true},
      {"1200 characters", [](auto& b) { b.text = std::string(1200, 'x'); }, true},
      {"1200 emoji",
       [](auto& b) {
         b.text.clear();
         for (int i = 0; i < 1200; ++i) b.text += "👍🏽";
       },
       true},
      {"1201 characters", [](auto& b) { b.text = std::string(1201, 'x'); }, false},
      {"empty text", [](auto& b) { b.text.clear(); }, false},
      {"window metadata", [](auto& b) { b.source = ActivityCaptureMethod::windowMetadata; }, false},
      {"OCR", [](auto& b) { b.source = ActivityCaptureMethod::localOCR; }, true},
      {"no bounds", [](auto& b) { b.bounds.reset(); }, true},
      {"unusable bounds", [](auto& b) { b.bounds->width = 0; }, false},
      {"group 128", [](auto& b) { b.group = 128; }, true},
      {"group 129", [](auto& b) { b.group = 129; }, false},
      {"group -1", [](auto& b) { b.group = -1; }, false},
      {"confidence 1", [](auto& b) { b.confidence = 1.0; }, true},
      {"confidence above 1", [](auto& b) { b.confidence = 1.01; }, false},
      {"confidence NaN", [](auto& b) { b.confidence = NAN; }, false},
      {"fragment of 1", [](auto& b) { b.fragment = ActivityTextFragment{Uuid::random(), 0, 1}; }, false},
      {"last of 65536", [](auto& b) { b.fragment = ActivityTextFragment{Uuid::random(), 65535, 65536}; }, true},
      {"offset 100000000", [](auto& b) { b.originalUTF16Offset = 100000000; }, true},
      {"offset 100000001", [](auto& b) { b.originalUTF16Offset = 100000001; }, false},
      {"offset -1", [](auto& b) { b.originalUTF16Offset = -1; }, false},
      {"document", [](auto& b) { b.documentContext = {"doc", "Plan", "https://example.com/a"}; }, true},
      {"document with raw locator", [](auto& b) { b.documentContext = {"doc", "Plan", "HTTPS://example.com/a"}; },
       false},
      {"document without ID", [](auto& b) { b.documentContext = {"", "Plan", std::nullopt}; }, false},
      {"document with long title", [](auto& b) { b.documentContext = {"doc", std::string(201, 't'), std::nullopt}; },
       false},
  };
  for (const auto& item : cases) {
    ActivityTextBlock block = validBlock();
    item.apply(block);
    EXPECT_EQ(block.isValid(), item.valid) << item.change;
  }
}

TEST(ActivityTextBlock, ChecksAWholeEvidence) {
  const auto validate = ActivityTextBlock::validate;
  std::vector<ActivityTextBlock> blocks;
  blocks.reserve(129);
  for (int index = 0; index < 128; ++index) blocks.push_back(validBlock("Block"));
  EXPECT_TRUE(validate(blocks, 0, 0, false));
  blocks.push_back(validBlock("Block"));
  EXPECT_FALSE(validate(blocks, 0, 0, false));

  const ActivityTextBlock twin = validBlock();
  EXPECT_FALSE(validate({twin, twin}, 0, 0, false));
  EXPECT_FALSE(validate({validBlock(), validBlock("")}, 0, 0, false));

  std::vector<ActivityTextBlock> full;
  full.reserve(17);
  for (int index = 0; index < 16; ++index) full.push_back(validBlock(std::string(1000, 'x')));
  EXPECT_TRUE(validate(full, 0, 0, false));
  full.push_back(validBlock("x"));
  EXPECT_FALSE(validate(full, 0, 0, false));

  EXPECT_TRUE(validate({}, 1000000, 10000000, true));
  EXPECT_FALSE(validate({}, -1, 0, false));
  EXPECT_FALSE(validate({}, 0, 10000001, false));

  // Sixteen thousand characters that each take a six-byte escape are far over the byte limit.
  std::vector<ActivityTextBlock> escaped;
  escaped.reserve(10);
  for (int index = 0; index < 10; ++index) escaped.push_back(validBlock(std::string(1000, '\x01')));
  EXPECT_FALSE(validate(escaped, 0, 0, false));
}

TEST(ActivityTextBlock, RanksProseAboveLabelsAndNavigation) {
  ActivityTextBlock prose = validBlock("The build failed because the cache was stale.");
  ActivityTextBlock label = validBlock("Settings");
  ActivityTextBlock navigation = prose;
  navigation.region = ActivityContentRegion::navigation;
  EXPECT_EQ(prose.relevanceScore(), 8 + 4);
  EXPECT_EQ(label.relevanceScore(), 1);
  EXPECT_EQ(navigation.relevanceScore(), 8 + 4 - 20);

  // Best first; the two labels of equal score keep their order.
  const ActivityTextBlock otherLabel = validBlock("Profile");
  EXPECT_EQ(ActivityTextBlock::byRelevance({label, navigation, prose, otherLabel}),
            (std::vector<std::size_t>{2, 0, 3, 1}));
  EXPECT_TRUE(ActivityTextBlock::byRelevance({}).empty());
}

TEST(ActivityTextBlock, RelevantTextTakesTheBestTextsThatFitWhole) {
  const auto best = validBlock("Build failed");  // 12 characters, a failure: the best score.
  const auto short1 = validBlock("Menu");        // 4 characters.
  const auto short2 = validBlock("About");       // 5 characters.
  EXPECT_EQ(ActivityTextBlock::relevantText(10, {short1, best}), "Menu");
  EXPECT_EQ(ActivityTextBlock::relevantText(10, {short1, short2}), "Menu\nAbout");
  EXPECT_EQ(ActivityTextBlock::relevantText(9, {short1, short2}), "Menu");
  EXPECT_EQ(ActivityTextBlock::relevantText(100, {short1, best}), "Build failed\nMenu");  // Best first.
  EXPECT_EQ(ActivityTextBlock::relevantText(0, {short1}), "");
  EXPECT_EQ(ActivityTextBlock::relevantText(-5, {short1}), "");
}

}  // namespace
}  // namespace tessaryn
