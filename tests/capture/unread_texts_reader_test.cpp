// Every text that a read asks for and does not get is counted as omitted, whatever ran out: the
// questions one text is worth, when its noncharacters are read again in pieces, or the time of a
// batch, when an application answers late. The capture is then limited and says why; a window
// whose texts all come is still complete.

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "capture/served_window.hpp"
#include "support/desktop/bus_page_application.hpp"
#include "support/present.hpp"
#include "tessaryn/capture/text_reader.hpp"

namespace tessaryn::testing {
namespace {

constexpr const char* identifier = "org.example.UnreadTexts";
constexpr const char* noncharacter = "\xEF\xBF\xBF";
constexpr const char* plainText = "The figures of the second quarter were sent to the board.";

enum Node { application, window, firstLabel };

std::string repeated(const std::string& piece, int times) {
  std::string text;
  for (int count = 0; count < times; ++count) text += piece;
  return text;
}

// A window of `count` labels, each of `each` noncharacters, above a plain label.
std::vector<BusPageNode> windowOfLabels(int count, int each) {
  std::vector<BusPageNode> nodes(2);
  nodes[application] = {.role = ATSPI_ROLE_APPLICATION, .children = {window}};
  nodes[window] = {.role = ATSPI_ROLE_FRAME, .active = true, .extents = {0, 0, 800, 600}};
  for (int label = 0; label <= count; ++label) {
    const bool plain = label == count;
    nodes.push_back({.role = ATSPI_ROLE_LABEL,
                     .text = plain ? plainText : repeated(noncharacter, each),
                     .extents = {10, 10 + 30 * label, 780, 20}});
    nodes[window].children.push_back(static_cast<int>(nodes.size()) - 1);
  }
  return nodes;
}

std::int64_t blocksOfText(const ActivityObservation& observation) {
  return observation.textEvidence ? static_cast<std::int64_t>(observation.textEvidence->blocks.size()) : 0;
}

struct UnreadCase {
  const char* name;
  int labels;
  int noncharacters;
  double secondsPerQuestion;
  /// The most characters counted as omitted: those of every label, when each unread text's visible range is known.
  std::optional<std::int64_t> omittedCharacters;
};

// Each text not got records one unmeasured gap of its reading, so the texts kept and the gaps
// together are every label of the window: none is dropped in silence.
TEST(UnreadTexts, AreCountedAsOmittedAndLimitTheCapture) {
  const UnreadCase cases[] = {
      {"too many noncharacters to read again", 3, 5000, 0, 15000},
      {"noncharacters read again past the batch's time", 3, 1000, 0.0005, std::nullopt},
      {"too many noncharacters, answered late", 3, 5000, 0.0005, std::nullopt},
      {"a few noncharacters, each answer two milliseconds late", 2, 300, 0.002, std::nullopt},
  };
  for (const auto& unread : cases) {
    SCOPED_TRACE(unread.name);
    BusPageApplication page(windowOfLabels(unread.labels, unread.noncharacters), "GTK", 0);
    page.setDelayPerQuestion(unread.secondsPerQuestion);
    const auto result = readServedWindow(page, identifier, "Labels");
    const auto& observation = present(result.observation);
    const auto& diagnostics = present(observation.captureDiagnostics);
    EXPECT_EQ(observation.captureLimited, true);
    EXPECT_EQ(diagnostics.reasons, std::vector{ActivityCaptureGap::textReadFailure});
    EXPECT_EQ(blocksOfText(observation) + diagnostics.unknownCoverageGaps, unread.labels + 1);
    // Which unread texts had a known visible range depends on which answers came in time, so the
    // characters counted are at most those of every label, never more.
    if (unread.omittedCharacters) {
      EXPECT_GT(diagnostics.knownOmittedCharacters, 0);
      EXPECT_LE(diagnostics.knownOmittedCharacters, *unread.omittedCharacters);
    }
  }
}

// The other side: labels of a few noncharacters each, answered at once or a little late but in time,
// are read whole, and the capture is complete.
TEST(UnreadTexts, AWindowWhoseTextsAllComeIsComplete) {
  for (const double secondsPerQuestion : {0.0, 0.0002}) {
    SCOPED_TRACE(secondsPerQuestion);
    BusPageApplication page(windowOfLabels(3, 20), "GTK", 0);
    page.setDelayPerQuestion(secondsPerQuestion);
    const auto result = readServedWindow(page, identifier, "Labels");
    const auto& observation = present(result.observation);
    EXPECT_EQ(blocksOfText(observation), 4);
    EXPECT_NE(observation.text.find(plainText), std::string::npos);
    EXPECT_EQ(observation.captureLimited, false);
    EXPECT_EQ(present(observation.captureDiagnostics).reasons, std::vector<ActivityCaptureGap>{});
  }
}

}  // namespace
}  // namespace tessaryn::testing
