#include "tessaryn/activity/records/capture_findings.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace tessaryn {
namespace {

TEST(ActivityCaptureFindings, EachFindingAloneLimitsTheCapture) {
  struct Case {
    std::string_view finding;
    ActivityCaptureFindings findings;
    bool limited;
  };
  const Case cases[] = {
      {"nothing", {}, false},
      {"a gap of the walk", {.walkGaps = true}, true},
      {"a text without a place", {.unplacedText = 1}, true},
      {"a text whose visible part was not mapped", {.unmappedText = 1}, true},
      {"a text that may be covered", {.unverifiedCover = 1}, true},
      {"a text that passed over a child's", {.passedOverText = 1}, true},
      {"a control's label that gave no text", {.unreadLabels = 1}, true},
      {"a block dropped to fit", {.droppedBlocks = 1}, true},
      {"a page still loading", {.loadingDocuments = 1}, true},
  };
  for (const Case& test : cases) EXPECT_EQ(isCaptureLimited(test.findings), test.limited) << test.finding;
}

}  // namespace
}  // namespace tessaryn
