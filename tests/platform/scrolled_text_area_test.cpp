// A text area scrolls its text inside a frame that stays in place, so a corner of its visible part
// that falls on its padding or past the end of a short line says nothing of where its text starts or
// ends: the desktop finds the lines in view from the characters' places, whether the area is scrolled
// or not, and a browser's placeholder for a character's place is asked again.

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include <string>

#include "support/desktop/bus_page_application.hpp"
#include "support/desktop/visible_range.hpp"
#include "support/present.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {
namespace {

using desktop::Rect;
using desktop::TextRange;

constexpr const char* object = "\xEF\xBF\xBC";
constexpr int lines = 40;
constexpr std::int32_t lineHeight = 20;
constexpr std::int32_t padding = 10;
// Ten lines fit inside the padding; the padding shows a part of the line on either side.
const Rect areaFrame{20, 100, 400, 220};
// As long as the page answers with placeholders after its first question.
constexpr double fillSeconds = 0.2;

enum Node { document, area };

// Lines of several lengths, some of them empty, each ended by a line break.
std::string line(int number) {
  if (number % 7 == 3) return "\n";
  if (number % 5 == 4) return "Short\n";
  return "Line " + std::to_string(number) + " of the area\n";
}

std::string areaText() {
  std::string text;
  for (int number = 0; number < lines; ++number) text += line(number);
  return text;
}

// Where a line starts in the text, in UTF-16 units; `lines` for the text's end.
int lineStart(int number) {
  int start = 0;
  for (int before = 0; before < number; ++before) start += static_cast<int>(line(before).size());
  return start;
}

std::vector<BusPageNode> page(std::int32_t scrolledBy) {
  std::vector<BusPageNode> nodes(2);
  nodes[document] = {.role = ATSPI_ROLE_DOCUMENT_WEB,
                     .text = object,
                     .attributes = {{"tag", "body"}},
                     .extents = {0, 0, 800, 600},
                     .children = {area}};
  nodes[area] = {.role = ATSPI_ROLE_TEXT,
                 .text = areaText(),
                 .attributes = {{"tag", "textarea"}},
                 .extents = {static_cast<std::int32_t>(areaFrame.x), static_cast<std::int32_t>(areaFrame.y),
                             static_cast<std::int32_t>(areaFrame.width), static_cast<std::int32_t>(areaFrame.height)},
                 .lineHeight = lineHeight,
                 .padding = padding,
                 .scrolledBy = scrolledBy};
  return nodes;
}

struct Scroll {
  const char* name;
  std::int32_t scrolledBy;
  int firstLine;  // The first line that reaches into the frame.
  int endLine;    // The line after the last that does.
};

// A line k stands from 110 - scrolledBy + 20 k down to 20 points below, and the frame from 100 to 320.
const Scroll scrolls[] = {
    {"not scrolled", 0, 0, 11},
    {"scrolled to the middle", 200, 9, 21},
    {"scrolled to the end", lines* lineHeight - 200, 29, lines},
};

TEST(ScrolledTextArea, GivesTheLinesInViewWhereItsCornersHitNoCharacter) {
  for (const auto& scroll : scrolls) {
    SCOPED_TRACE(scroll.name);
    BusPageApplication application(page(scroll.scrolledBy), "Gecko", 0);
    desktop::AtspiDesktop desktop;
    const int start = lineStart(scroll.firstLine);
    EXPECT_EQ(visibleRangeOf(desktop, application.element(area), areaFrame),
              (TextRange{start, lineStart(scroll.endLine) - start}));
  }
}

// A document viewer's page answers a point with the character that stood there before the page
// scrolled: the corners then name characters lines away from the part in view, and the edges of that
// part are searched for instead, on a page as in a text area. The part in view is narrower and lower
// than the frame, as a scroll pane cuts it, so that both corners fall on characters.
TEST(ScrolledTextArea, GivesTheLinesInViewWhereItsCornersAreAnsweredAsIfUnscrolled) {
  const Rect inView{20, 100, 150, 180};
  // Line k stands from 100 - scrolledBy + 20 k down to 20 points below.
  // Scrolled by five lines, the bottom corner names a character that shows, but lines above it.
  const Scroll cases[] = {{"scrolled by five lines", 100, 5, 14},
                          {"scrolled to the middle", 200, 10, 19},
                          {"scrolled to the end", 600, 30, 39}};
  for (const auto& scroll : cases) {
    for (const std::uint32_t role : {ATSPI_ROLE_TEXT, ATSPI_ROLE_PAGE}) {
      SCOPED_TRACE(std::string(scroll.name) + (role == ATSPI_ROLE_TEXT ? " in a text area" : " on a page"));
      auto nodes = page(scroll.scrolledBy);
      nodes[area].role = role;
      nodes[area].padding = 0;
      nodes[area].pointsIgnoreScroll = true;
      BusPageApplication application(nodes, "Evince", 0);
      desktop::AtspiDesktop desktop;
      const int start = lineStart(scroll.firstLine);
      EXPECT_EQ(visibleRangeOf(desktop, application.element(area), inView),
                (TextRange{start, lineStart(scroll.endLine) - start}));
    }
  }
}

// A document viewer's second page, scrolled to the top of the view, says it lies far below it; its
// characters stand where they show, and the page is placed by them.
TEST(ScrolledTextArea, ADocumentViewersPageIsPlacedWhereItsTextLies) {
  auto nodes = page(0);
  nodes[document].role = ATSPI_ROLE_DOCUMENT_FRAME;
  nodes[area] = {.role = ATSPI_ROLE_PAGE,
                 .text = areaText(),
                 .extents = {20, 1400, 400, 900},
                 .lineHeight = lineHeight,
                 .scrolledBy = 1400 - 100};
  BusPageApplication application(nodes, "Evince", 0);
  desktop::AtspiDesktop desktop;
  const auto info = desktop.inspect(application.element(area));
  EXPECT_EQ(info.frame, (Rect{20, 100, 400, lines * lineHeight}));
  // Its text, which it gives as a run, is read where it shows.
  const auto runs = present(desktop.children(application.element(area), 0, 64));
  ASSERT_EQ(runs.size(), 1U);
  const Rect view{0, 100, 800, 220};
  EXPECT_EQ(visibleRangeOf(desktop, runs.front(), view), (TextRange{0, lineStart(11)}));
}

TEST(ScrolledTextArea, ATextWhoseCharactersAllShareOnePlaceInViewGetsNoVisibleRange) {
  auto nodes = page(scrolls[1].scrolledBy);
  // A place inside the visible part, as wide as a character, that the browser gives every character
  // it has not laid out.
  nodes[area].onePlace = std::array<std::int32_t, 4>{35, 150, 10, 20};
  BusPageApplication application(nodes, "Blink", 0);
  desktop::AtspiDesktop desktop;
  EXPECT_EQ(visibleRangeOf(desktop, application.element(area), areaFrame), std::nullopt)
      << "the whole text, lines out of view with it, was taken as shown";
}

TEST(ScrolledTextArea, APlaceholderForACharactersPlaceIsAskedAgain) {
  const auto& middle = scrolls[1];
  BusPageApplication application(page(middle.scrolledBy), "Blink", fillSeconds);
  desktop::AtspiDesktop desktop;
  // The area is known to belong to the page once its document's children are read.
  ASSERT_TRUE(desktop.children(application.element(document), 0, 64));
  const auto element = application.element(area);
  const std::optional<Rect> frame = areaFrame;
  const auto visible =
      desktop.visibleTexts(std::span(&element, 1), std::span(&areaFrame, 1), std::span(&frame, 1), INT64_MAX);
  ASSERT_EQ(visible.size(), 1U);
  const int start = lineStart(middle.firstLine);
  const int end = lineStart(middle.endLine);
  const auto& shown = present(visible[0]);
  EXPECT_EQ(shown.range, (TextRange{start, end - start}));
  EXPECT_EQ(shown.text, areaText().substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

}  // namespace
}  // namespace tessaryn::testing
