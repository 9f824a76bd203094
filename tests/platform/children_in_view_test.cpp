// Nodes that claim more children than a read could use, served on the private desktop's bus: a
// spreadsheet's table that manages its descendants, claims every cell of the sheet and makes each
// cell when a question names it, and a page of thousands of paragraphs, or a block of a page of
// thousands of spans, that its browser takes seconds to list. The desktop asks for the part on screen only, and finds
// the focus without making the application visit every node.

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include <vector>

#include "support/desktop/bus_page_application.hpp"
#include "support/present.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {
namespace {

using desktop::Element;
using desktop::Rect;

enum Node { application, window, content, firstChild };

// A window of the application that holds node 2.
std::vector<BusPageNode> windowNodes() {
  std::vector<BusPageNode> nodes(firstChild);
  nodes[application] = {.role = ATSPI_ROLE_APPLICATION, .children = {window}};
  nodes[window] = {
      .role = ATSPI_ROLE_FRAME, .extents = {0, 0, 1000, 800}, .children = {content}, .states = {ATSPI_STATE_ACTIVE}};
  return nodes;
}

// --- A spreadsheet ---

constexpr std::int32_t cellWidth = 80;
constexpr std::int32_t cellHeight = 20;
constexpr std::array<std::int32_t, 4> sheetFrame{0, 40, 12 * cellWidth, 20 * cellHeight};

// The sheet shows 20 rows of 12 columns; the first cell has the cursor, as in a new sheet.
std::vector<BusPageNode> sheet() {
  auto nodes = windowNodes();
  nodes[content] = {.role = ATSPI_ROLE_TABLE,
                    .extents = sheetFrame,
                    .states = {ATSPI_STATE_MANAGES_DESCENDANTS, ATSPI_STATE_FOCUSABLE, ATSPI_STATE_FOCUSED},
                    .grid = BusPageNode::Grid{.rows = 1048576,
                                              .columns = 16384,
                                              .rowsInView = 20,
                                              .columnsInView = 12,
                                              .cellWidth = cellWidth,
                                              .cellHeight = cellHeight,
                                              .filledRows = 3,
                                              .walkSeconds = 0.5}};
  return nodes;
}

// Cells made to answer the questions about what shows: those in view and a few more.
constexpr std::int64_t mostCellsMade = 20 * 12 + 8;

TEST(ManagedTable, TheFocusIsFoundWithoutMakingTheSheet) {
  BusPageApplication served(sheet(), "VCL", 0);
  desktop::AtspiDesktop desktop;
  EXPECT_EQ(desktop.focusedElement(served.element(application)), served.element(content));
  EXPECT_LE(served.cellsMade(), mostCellsMade);
}

TEST(ManagedTable, GivesTheCellsInViewAndNeverListsItsChildren) {
  BusPageApplication served(sheet(), "VCL", 0);
  desktop::AtspiDesktop desktop;
  desktop.inspect(served.element(content));
  EXPECT_FALSE(desktop.children(served.element(content), 0, 64)) << "the sheet's children were listed";

  const Rect window{0, 0, 1000, 800};
  const auto cells = present(desktop.visibleChildren(served.element(content), window));
  ASSERT_EQ(cells.size(), 20U * 12U);
  EXPECT_EQ(desktop.string(cells.front(), desktop::StringAttribute::value), "r0 c0");
  EXPECT_EQ(desktop.string(cells[13], desktop::StringAttribute::value), "r1 c1") << "row by row";
  EXPECT_EQ(desktop.inspect(cells.back()).frame, (Rect{11 * cellWidth, 40 + 19 * cellHeight, cellWidth, cellHeight}));
  EXPECT_LE(served.cellsMade(), mostCellsMade);

  // Scrolled by half a screen, only the top half of the sheet shows in the area.
  const auto half = present(desktop.visibleChildren(served.element(content), Rect{0, 0, 1000, 40 + 10 * cellHeight}));
  EXPECT_EQ(half.size(), 10U * 12U);
}

// --- A page of thousands of paragraphs ---

constexpr int paragraphs = 9000;
constexpr std::int32_t pitch = 36;
constexpr std::array<std::int32_t, 4> documentFrame{14, 153, 992, 653};

// The page's paragraphs one below the other, scrolled up by `scrolledBy` points, as Chromium lays
// them out; listing them takes it two seconds, more than a call's time limit.
std::vector<BusPageNode> flatPage(std::int32_t scrolledBy, bool inOrder = true) {
  auto nodes = windowNodes();
  nodes[content] = {.role = ATSPI_ROLE_DOCUMENT_WEB,
                    .attributes = {{"tag", "#document"}},
                    .extents = documentFrame,
                    .states = {ATSPI_STATE_FOCUSABLE, ATSPI_STATE_FOCUSED},
                    .listingSeconds = 2};
  for (int index = 0; index < paragraphs; ++index) {
    const int place = inOrder ? index : paragraphs - 1 - index;
    const std::int32_t top = documentFrame[1] + 8 + place * pitch - scrolledBy;
    nodes[content].text += "\xEF\xBF\xBC";
    nodes[content].children.push_back(static_cast<int>(nodes.size()));
    nodes.push_back({.role = ATSPI_ROLE_PARAGRAPH,
                     .text = "paragraph " + std::to_string(index),
                     .attributes = {{"tag", "p"}},
                     .extents = {22, top, 976, 19},
                     .showing = top + 19 > documentFrame[1] && top < documentFrame[1] + documentFrame[3]});
  }
  return nodes;
}

// The paragraphs whose boxes meet the document's frame.
std::vector<Element> paragraphsShown(const BusPageApplication& served, std::int32_t scrolledBy) {
  std::vector<Element> shown;
  for (int index = 0; index < paragraphs; ++index) {
    const std::int32_t top = documentFrame[1] + 8 + index * pitch - scrolledBy;
    if (top + 19 > documentFrame[1] && top < documentFrame[1] + documentFrame[3]) {
      shown.push_back(served.element(firstChild + index));
    }
  }
  return shown;
}

TEST(ManyChildren, TheFocusedPageIsFoundWithoutListingItsChildren) {
  BusPageApplication served(flatPage(0), "Chromium", 0);
  desktop::AtspiDesktop desktop;
  EXPECT_EQ(desktop.focusedElement(served.element(application)), served.element(content));
}

// A link in view took the focus, and the browser took the mark off the page.
TEST(ManyChildren, AFocusInsideThePartOfAPageInViewIsFoundWithoutListingItsChildren) {
  constexpr int focusedLink = firstChild + 4;
  auto nodes = flatPage(0);
  nodes[content].states = {ATSPI_STATE_FOCUSABLE};
  nodes[focusedLink].role = ATSPI_ROLE_LINK;
  nodes[focusedLink].states = {ATSPI_STATE_FOCUSABLE, ATSPI_STATE_FOCUSED};
  BusPageApplication served(std::move(nodes), "Chromium", 0);
  desktop::AtspiDesktop desktop;
  EXPECT_EQ(desktop.focusedElement(served.element(application)), served.element(focusedLink));
  EXPECT_LT(served.calls(), 200) << "the children in view, and a few picked to find them";
}

TEST(ManyChildren, ThoseOfAPageInViewAreFoundByTheirPlacesWithoutListingThem) {
  const Rect area{14, 153, 992, 653};
  for (const std::int32_t scrolledBy : {0, 40 * 653, 8990 * pitch}) {
    SCOPED_TRACE(scrolledBy);
    BusPageApplication served(flatPage(scrolledBy), "Chromium", 0);
    desktop::AtspiDesktop desktop;
    desktop.inspect(served.element(content));
    const auto calls = served.calls();
    EXPECT_EQ(desktop.visibleChildren(served.element(content), area), paragraphsShown(served, scrolledBy));
    EXPECT_LT(served.calls() - calls, 100) << "two questions for each child picked, and the children in view";
  }
}

// Words between the links of a page are its own text, which only the whole list of its children
// carries: the links in view alone would leave them out.
TEST(ManyChildren, ThoseOfAPageWithItsOwnTextBetweenThemAreListedWithIt) {
  auto nodes = flatPage(0);
  nodes[content].listingSeconds = 0;
  nodes[content].text.clear();
  for (int index = 0; index < paragraphs; ++index) {
    nodes[firstChild + index].role = ATSPI_ROLE_LINK;
    nodes[content].text += "see \xEF\xBF\xBC ";
  }
  BusPageApplication served(std::move(nodes), "Chromium", 0);
  desktop::AtspiDesktop desktop;
  desktop.inspect(served.element(content));
  EXPECT_FALSE(desktop.visibleChildren(served.element(content), Rect{14, 153, 992, 653}));
  const auto listed = present(desktop.children(served.element(content), 0, 2));
  ASSERT_EQ(listed.size(), 2U);
  EXPECT_TRUE(listed.front().isTextRun()) << "the words before the first link";
}

TEST(ManyChildren, ThoseNotLaidOutInTheirOrderAreNotSearched) {
  BusPageApplication served(flatPage(0, false), "Chromium", 0);
  desktop::AtspiDesktop desktop;
  desktop.inspect(served.element(content));
  EXPECT_FALSE(desktop.visibleChildren(served.element(content), Rect{14, 153, 992, 653}));
}

// --- A block of a page with thousands of spans ---

constexpr int spans = 20000;
constexpr int spansPerLine = 10;
constexpr std::int32_t spanWidth = 90;
constexpr std::int32_t linePitch = 19;
constexpr std::int32_t blockTop = documentFrame[1] + 8;
constexpr int wideBlock = firstChild;

struct SpanPlace {
  std::array<std::int32_t, 4> piece;
  std::array<std::int32_t, 4> space;
};

// Where span `index` and the space after it lie, line by line, scrolled up by `scrolledBy` points.
SpanPlace spanPlace(int index, std::int32_t scrolledBy) {
  const std::int32_t top = blockTop + (index / spansPerLine) * linePitch - scrolledBy;
  const std::int32_t left = 22 + (index % spansPerLine) * spanWidth;
  return {{left, top, spanWidth - 8, linePitch}, {left + spanWidth - 8, top, 6, linePitch}};
}

bool meetsDocument(const std::array<std::int32_t, 4>& box) {
  return box[1] + box[3] > documentFrame[1] && box[1] < documentFrame[1] + documentFrame[3];
}

// A document that holds one block of spans, as Chromium gives it: every span and every space
// between them a static child of the block, whose text repeats them. `lines` is how many lines the
// block's frame says it takes; listing its children takes the browser seconds.
std::vector<BusPageNode> wideBlockPage(std::int32_t scrolledBy, int lines = spans / spansPerLine) {
  auto nodes = windowNodes();
  nodes[content] = {.role = ATSPI_ROLE_DOCUMENT_WEB,
                    .text = "\xEF\xBF\xBC",
                    .attributes = {{"tag", "#document"}},
                    .extents = documentFrame,
                    .children = {wideBlock},
                    .states = {ATSPI_STATE_FOCUSABLE, ATSPI_STATE_FOCUSED}};
  nodes.push_back({.role = ATSPI_ROLE_SECTION,
                   .attributes = {{"tag", "div"}},
                   .extents = {22, blockTop - scrolledBy, 976, lines * linePitch},
                   .listingSeconds = 2});
  const auto addStatic = [&](std::string text, std::array<std::int32_t, 4> box) {
    nodes[wideBlock].text += text;
    nodes[wideBlock].children.push_back(static_cast<int>(nodes.size()));
    nodes.push_back(
        {.role = ATSPI_ROLE_STATIC, .text = std::move(text), .extents = box, .showing = meetsDocument(box)});
  };
  for (int index = 0; index < spans; ++index) {
    const auto place = spanPlace(index, scrolledBy);
    addStatic("s" + std::to_string(index), place.piece);
    addStatic(" ", place.space);
  }
  return nodes;
}

// The spans whose boxes meet the document's frame, each with the space after it where the span
// after that space meets it too: a space shows nothing, and lies where the child after it does.
std::vector<Element> spansShown(const BusPageApplication& served, std::int32_t scrolledBy) {
  std::vector<Element> shown;
  for (int index = 0; index < spans; ++index) {
    const int piece = firstChild + 1 + 2 * index;
    if (meetsDocument(spanPlace(index, scrolledBy).piece)) shown.push_back(served.element(piece));
    if (index + 1 < spans && meetsDocument(spanPlace(index + 1, scrolledBy).piece)) {
      shown.push_back(served.element(piece + 1));
    }
  }
  return shown;
}

// The looks a read makes before it asks for the block's children: the document, which lists the
// block, then the block, whose look tells its frame in this read of the page.
void lookAtTheBlock(desktop::AtspiDesktop& desktop, const BusPageApplication& served) {
  desktop.inspect(served.element(content));
  ASSERT_TRUE(desktop.children(served.element(content), 0, 64));
  desktop.inspect(served.element(wideBlock));
}

TEST(ManyChildren, ThoseOfATallBlockOfAPageInViewAreFoundByTheirPlacesWithoutListingThem) {
  for (const std::int32_t scrolledBy : {0, 600 * linePitch + 7}) {
    SCOPED_TRACE(scrolledBy);
    BusPageApplication served(wideBlockPage(scrolledBy), "Chromium", 0);
    desktop::AtspiDesktop desktop;
    lookAtTheBlock(desktop, served);
    const auto calls = served.calls();
    const auto inView = desktop.visibleChildren(served.element(wideBlock), Rect{14, 153, 992, 653});
    const auto shown = spansShown(served, scrolledBy);
    EXPECT_EQ(inView, shown);
    EXPECT_LT(served.calls() - calls, static_cast<std::int64_t>(shown.size()) + 150)
        << "a few questions for each child picked, and one for each child in view";
  }
}

// Only a block whose look shows it far taller than the area may hold enough children to be worth
// a search, and Gecko's blocks hold their words themselves: any other block is not asked a thing,
// so that a read costs no round trip for each of its blocks.
TEST(ManyChildren, OnlyATallBlockOfAPageOutsideGeckoIsSearched) {
  struct Case {
    const char* name;
    const char* toolkit;
    int lines;
    bool searched;
  };
  const Case cases[] = {
      {"a tall block", "Chromium", spans / spansPerLine, true},
      {"a block a few screens tall", "Chromium", 4 * 653 / linePitch, false},
      {"a tall block of Gecko's", "Gecko", spans / spansPerLine, false},
  };
  for (const auto& [name, toolkit, lines, searched] : cases) {
    SCOPED_TRACE(name);
    BusPageApplication served(wideBlockPage(0, lines), toolkit, 0);
    desktop::AtspiDesktop desktop;
    lookAtTheBlock(desktop, served);
    const auto calls = served.calls();
    const auto inView = desktop.visibleChildren(served.element(wideBlock), Rect{14, 153, 992, 653});
    EXPECT_EQ(inView.has_value(), searched);
    if (!searched) {
      EXPECT_EQ(served.calls(), calls) << "the block was asked about its children";
    }
  }
}

}  // namespace
}  // namespace tessaryn::testing
