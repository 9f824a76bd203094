// The visible range of a page's text held against the places of its characters: an end that lies
// outside the visible part, or whose neighbour past it lies inside, moves to where the characters
// that show begin or end, whichever way the line runs and whichever edge cuts it.

#include "tessaryn/platform/desktop/linux/atspi/text_edges.hpp"

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/desktop/bus_page_application.hpp"
#include "tessaryn/platform/desktop/linux/atspi/connections.hpp"

extern char** environ;

namespace tessaryn::testing {
namespace {

using desktop::Rect;
using desktop::atspi::VisibleRangeProbe;

std::map<std::string, std::string> thisEnvironment() {
  std::map<std::string, std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const auto equals = text.find('=');
    if (equals != std::string::npos) environment.emplace(text.substr(0, equals), text.substr(equals + 1));
  }
  return environment;
}

// Thirty characters, each 10 points wide on the fake application's line.
const std::string lineText = "abcdefghijklmnopqrstuvwxyz0123";
constexpr int lineLength = 30;
constexpr int line = 1;

struct Case {
  const char* name;
  std::array<std::int32_t, 4> extents;  // Of the text, its characters laid out from one of its edges.
  bool rightToLeft;
  Rect visible;  // The part of the text that its holder and the window leave in view.
  int first;     // The range handed in, as the corners answered it.
  int last;
  bool mayRunOnUnseen;
  int fittedFirst;  // The range that shows.
  int fittedLast;
  bool cutUnseen;
  bool endUnverified;
};

const Case cases[] = {
    // Under an ellipsis, the characters hidden stand past the holder's right edge, which ends the
    // text's box: the cut is inferred.
    {"an ellipsis", {0, 10, 300, 20}, false, {0, 10, 100, 20}, 0, lineLength, true, 0, 10, true, false},
    {"a line past the right edge",
     {0, 10, 300, 20},
     false,
     {0, 10, 100, 20},
     0,
     lineLength,
     false,
     0,
     10,
     false,
     false},
    {"a line off the left edge",
     {-100, 10, 300, 20},
     false,
     {0, 10, 200, 20},
     0,
     lineLength,
     false,
     10,
     lineLength,
     false,
     false},
    {"a line cut on both sides, one corner answered in view",
     {-100, 10, 300, 20},
     false,
     {0, 10, 100, 20},
     0,
     15,
     false,
     10,
     20,
     false,
     false},
    {"a right-to-left line past the left edge",
     {-100, 10, 300, 20},
     true,
     {0, 10, 200, 20},
     0,
     lineLength,
     false,
     0,
     20,
     false,
     false},
    {"a right-to-left line past the right edge",
     {0, 10, 300, 20},
     true,
     {0, 10, 100, 20},
     0,
     lineLength,
     false,
     20,
     lineLength,
     false,
     false},
    {"corners answered short of both ends",
     {0, 10, 300, 20},
     false,
     {0, 10, 100, 20},
     3,
     6,
     false,
     0,
     10,
     false,
     false},
    {"a range that shows as it stands", {0, 10, 300, 20}, false, {0, 10, 100, 20}, 0, 10, false, 0, 10, false, false},
    // Neither end shows: where the characters between them stand cannot tell which part shows.
    {"neither end in view",
     {0, 10, 300, 20},
     false,
     {100, 10, 50, 20},
     0,
     lineLength,
     false,
     0,
     lineLength,
     false,
     true},
};

TEST(TextEdges, FitToPlacesMovesEachEndToTheCharactersThatShow) {
  desktop::atspi::Connections connections(thisEnvironment(), 5);
  desktop::atspi::NodeMemory memory(connections);
  desktop::atspi::PageSettling settling(connections, memory);
  auto* bus = connections.accessibilityBus();
  ASSERT_NE(bus, nullptr);
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.name);
    std::vector<BusPageNode> nodes(2);
    nodes[0] = {.role = ATSPI_ROLE_DOCUMENT_WEB, .extents = {0, 0, 800, 600}, .children = {line}};
    nodes[line] = {
        .role = ATSPI_ROLE_STATIC, .text = lineText, .extents = expected.extents, .rightToLeft = expected.rightToLeft};
    const BusPageApplication application(nodes, "Chromium", 0);
    std::vector<VisibleRangeProbe> probes(1);
    auto& probe = probes[0];
    probe.target = {.container = application.element(line), .start = 0, .end = -1};
    const auto& [x, y, width, height] = expected.extents;
    probe.frame =
        Rect{static_cast<double>(x), static_cast<double>(y), static_cast<double>(width), static_cast<double>(height)};
    probe.visible = expected.visible;
    probe.first = expected.first;
    probe.last = expected.last;
    probe.end = lineLength;
    probe.endsChecked = true;
    probe.mayRunOnUnseen = expected.mayRunOnUnseen;

    desktop::atspi::fitToPlaces(*bus, settling, probes, Deadline::after(5));
    desktop::atspi::markEllipsisCuts(*bus, probes, Deadline::after(5));

    EXPECT_FALSE(probe.unanswered);
    EXPECT_FALSE(probe.failed);
    EXPECT_EQ(probe.first, expected.fittedFirst);
    EXPECT_EQ(probe.last, expected.fittedLast);
    EXPECT_EQ(probe.cutUnseen, expected.cutUnseen);
    EXPECT_EQ(probe.endUnverified, expected.endUnverified);
  }
}

}  // namespace
}  // namespace tessaryn::testing
