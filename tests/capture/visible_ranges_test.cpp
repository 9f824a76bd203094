#include "tessaryn/capture/visible_ranges.hpp"

#include <gtest/gtest.h>

#include "capture/memory_windows.hpp"
#include "tessaryn/foundation/text/utf16.hpp"

namespace tessaryn {
namespace {

using desktop::Rect;
using testing::blockTexts;
using testing::present;
using Range = ActivityVisibleTextRange::Range;

TEST(ActivityVisibleTextRange, CutsLongRangesIntoAHeadAndATail) {
  using ActivityVisibleTextRange::windows;
  EXPECT_EQ(windows(0, 10000, 4000), (std::vector<Range>{{0, 1600}, {7600, 2400}}));
  EXPECT_EQ(windows(5, 10, 4000), (std::vector<Range>{{5, 10}}));
  EXPECT_EQ(windows(0, 10, 2), (std::vector<Range>{{8, 2}}));
  EXPECT_TRUE(windows(-1, 10, 4000).empty());
  EXPECT_TRUE(windows(0, 0, 4000).empty());
  EXPECT_TRUE(windows(0, 10, 0).empty());
  EXPECT_TRUE(windows(INT64_MAX, 1, 4000).empty());
}

TEST(ActivityVisibleTextRange, ContainmentSparesTwoPoints) {
  using ActivityVisibleTextRange::liesWithin;
  const Rect outer{100, 100, 200, 100};
  EXPECT_TRUE(liesWithin({98, 100, 50, 50}, outer));
  EXPECT_FALSE(liesWithin({97.5, 100, 50, 50}, outer));
  EXPECT_TRUE(liesWithin({250, 150, 52, 52}, outer));
  EXPECT_FALSE(liesWithin({250, 150, 53, 50}, outer));
  EXPECT_FALSE(liesWithin({150, 150, 0, 10}, outer));
  EXPECT_FALSE(liesWithin({150, 150, 10, 10}, {100, 100, std::numeric_limits<double>::infinity(), 100}));
}

TEST(ActivityVisibleTextRange, ValidatesRangesAgainstAMaximum) {
  using ActivityVisibleTextRange::validated;
  EXPECT_EQ(validated(3, 4, 4), (Range{3, 4}));
  EXPECT_FALSE(validated(3, 5, 4));
  EXPECT_FALSE(validated(-1, 1, 4));
  EXPECT_FALSE(validated(0, 0, 4));
}

TEST(ActivityTextReader, ReadsALabelOnScreenWithoutARangeWhole) {
  struct Case {
    const char* what;
    testing::MemoryElement label;
    std::vector<std::string> texts;
  };
  // A range of no length is one the reader cannot use, as is none.
  const desktop::TextRange unusable{0, 0};
  const Case cases[] = {
      {"empty value", {.title = "Invoice total due", .description = "Amount"}, {"Invoice total due"}},
      {"empty value and title", {.description = "Shipping address"}, {"Shipping address"}},
      {"blank title", {.title = " \n ", .description = "Shipping address"}, {"Shipping address"}},
      {"blank value", {.value = " \n\t\n ", .visibleRange = unusable}, {}},
  };
  for (auto [what, label, texts] : cases) {
    testing::MemoryApplication app;
    label.role = desktop::Role::staticText;
    label.frame = Rect{10, 10, 300, 20};
    app.desktop.add(app.window, label);
    const auto result = app.read();
    EXPECT_EQ(blockTexts(result), texts) << what;
    const auto& metrics = present(result.metrics);
    EXPECT_EQ(metrics.missingGeometry, 0) << what;
    EXPECT_EQ(metrics.unmappedTextNodes, 0) << what;
  }
}

// The reader takes at most 4 Mi UTF-16 units of one text: of a longer visible range it keeps the
// first part, never half of a surrogate pair, and counts the rest as omitted.
TEST(ActivityTextReader, ReadsAVisibleRangeLongerThanItTakesInPart) {
  constexpr std::int64_t taken = std::int64_t{4} << 20;
  struct Case {
    const char* what;
    std::string value;
    std::int64_t keptBytes;
    std::int64_t omitted;
  };
  const std::string head(static_cast<std::size_t>(taken) - 1, 'a');
  const Case cases[] = {
      {"ten units past the limit", head + "a" + std::string(10, 'b'), taken, 10},
      {"a pair of surrogates across the limit", head + "\U0001F600" + "bbb", taken - 1, 5},
  };
  for (const auto& [what, value, keptBytes, omitted] : cases) {
    testing::MemoryApplication app;
    testing::MemoryElement label{.value = value};
    label.role = desktop::Role::staticText;
    label.frame = Rect{10, 10, 300, 20};
    label.visibleRange = desktop::TextRange{0, static_cast<int>(utf16Length(value))};
    app.desktop.add(app.window, label);
    const auto result = app.read();
    const auto& diagnostics = present(present(result.metrics).scanDiagnostics);
    EXPECT_EQ(diagnostics.capturedUTF8Bytes, keptBytes) << what;
    EXPECT_EQ(diagnostics.knownOmittedCharacters, omitted) << what;
    EXPECT_EQ(present(result.observation).captureLimited, true) << what;
  }
}

}  // namespace
}  // namespace tessaryn
