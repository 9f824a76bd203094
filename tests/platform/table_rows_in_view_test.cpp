// A long table laid out as GTK's tree view lays out its list: headers along its top, then rows of
// cells one below the other, the rows scrolled out of view with their corner at the smallest integer.
// The desktop finds the rows in view by a halving search over the rows' places and gives the headers
// and the cells of those rows; a table that does not fit that picture, whatever it claims, gives no
// answer, and at once, so that every child is looked at instead.

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/desktop/bus_page_application.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {
namespace {

using desktop::Element;
using desktop::Rect;

constexpr std::int32_t rowHeight = 20;
constexpr std::int32_t tableLeft = 10;
constexpr std::int32_t tableTop = 100;
constexpr std::int32_t tableWidth = 400;
// The rows' part of the table starts below its headers.
constexpr std::int32_t rowsTop = tableTop + rowHeight;
// Longer than any search takes, shorter than the billions of calls a hostile count could ask for.
constexpr double quickSeconds = 3.0;

enum Node { root, table, firstChild };

struct Layout {
  int rows = 600;
  int columns = 2;
  int headers = 2;
  std::int32_t scrolledBy = 0;    // How far the rows are scrolled up.
  std::int32_t viewHeight = 280;  // The rows' part of the table, fourteen rows high.
};

// Rows 290 to 304 meet the rows' part of the table, the first and the last of them only in part.
constexpr Layout middle{.scrolledBy = 290 * rowHeight + rowHeight / 2};

std::int32_t tableHeight(const Layout& layout) { return rowHeight + layout.viewHeight; }

Rect frameOf(const Layout& layout) {
  return {tableLeft, tableTop, tableWidth, static_cast<double>(tableHeight(layout))};
}

int cellNode(const Layout& layout, int row, int column) {
  return firstChild + layout.headers + row * layout.columns + column;
}

bool shows(const Layout& layout, int row) {
  const std::int32_t top = rowsTop + row * rowHeight - layout.scrolledBy;
  return top + rowHeight > rowsTop && top < rowsTop + layout.viewHeight;
}

// The first and the last row that show; -1 for none.
std::pair<int, int> rowsShown(const Layout& layout) {
  std::pair<int, int> shown{-1, -1};
  for (int row = 0; row < layout.rows; ++row) {
    if (!shows(layout, row)) continue;
    if (shown.first < 0) shown.first = row;
    shown.second = row;
  }
  return shown;
}

std::vector<BusPageNode> tableNodes(const Layout& layout) {
  std::vector<BusPageNode> nodes(static_cast<std::size_t>(cellNode(layout, layout.rows, 0)));
  nodes[root] = {.role = ATSPI_ROLE_FRAME, .extents = {0, 0, 800, 600}, .children = {table}};
  nodes[table] = {
      .role = ATSPI_ROLE_TABLE,
      .extents = {tableLeft, tableTop, tableWidth, tableHeight(layout)},
      .table = BusPageNode::Table{.rows = layout.rows, .columns = layout.columns, .firstCell = layout.headers}};
  for (int child = firstChild; child < static_cast<int>(nodes.size()); ++child) nodes[table].children.push_back(child);
  const std::int32_t headerWidth = tableWidth / layout.headers;
  for (int header = 0; header < layout.headers; ++header) {
    const int node = firstChild + header;
    nodes[static_cast<std::size_t>(node)] = {
        .role = ATSPI_ROLE_TABLE_COLUMN_HEADER,
        .extents = {tableLeft + header * headerWidth, tableTop, headerWidth, rowHeight}};
  }
  const std::int32_t cellWidth = tableWidth / layout.columns;
  for (int row = 0; row < layout.rows; ++row) {
    const std::int32_t top = rowsTop + row * rowHeight - layout.scrolledBy;
    for (int column = 0; column < layout.columns; ++column) {
      const std::int32_t left = tableLeft + column * cellWidth;
      nodes[static_cast<std::size_t>(cellNode(layout, row, column))] = {
          .role = ATSPI_ROLE_TABLE_CELL,
          .extents = shows(layout, row) ? std::array{left, top, cellWidth, rowHeight}
                                        : std::array{INT_MIN, INT_MIN, cellWidth, rowHeight}};
    }
  }
  return nodes;
}

BusPageNode& cell(std::vector<BusPageNode>& nodes, const Layout& layout, int row, int column) {
  return nodes[static_cast<std::size_t>(cellNode(layout, row, column))];
}

// The headers and the cells of the rows that show, in order.
std::vector<Element> expectedChildren(const BusPageApplication& application, const Layout& layout) {
  std::vector<Element> children;
  children.reserve(static_cast<std::size_t>(cellNode(layout, layout.rows, 0)));
  for (int header = 0; header < layout.headers; ++header) children.push_back(application.element(firstChild + header));
  for (int row = 0; row < layout.rows; ++row) {
    if (!shows(layout, row)) continue;
    for (int column = 0; column < layout.columns; ++column) {
      children.push_back(application.element(cellNode(layout, row, column)));
    }
  }
  return children;
}

struct Search {
  std::optional<std::vector<Element>> children;
  double seconds = 0;
};

// The table's children in view, its role known from a look at it, as the reader looks at it first.
Search childrenInView(const BusPageApplication& application, const Rect& area) {
  // The cases are not about time: on a busy machine, a search of thousands of children must not
  // run out of the one second a batch of questions has by default.
  auto options = desktop::AtspiDesktop::defaultOptions();
  options.callSeconds = 10;
  desktop::AtspiDesktop desktop(std::move(options));
  desktop.children(application.element(root), 0, 64);
  desktop.inspect(application.element(table));
  const auto start = std::chrono::steady_clock::now();
  auto children = desktop.visibleChildren(application.element(table), area);
  return {std::move(children), std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

TEST(TableRowsInView, AreTheHeadersAndTheCellsOfTheRowsThatMeetTheArea) {
  const struct {
    const char* name;
    Layout layout;
    std::size_t children;
  } cases[] = {
      {"scrolled to its middle", middle, 2 + 15 * 2},
      {"of 512 children, the fewest searched", {.rows = 255, .scrolledBy = 100 * rowHeight}, 2 + 14 * 2},
      {"whose 4096 children all show", {.rows = 2047, .viewHeight = 2047 * rowHeight}, 4096},
  };
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.name);
    const BusPageApplication application(tableNodes(expected.layout), "gtk", 0);
    const auto search = childrenInView(application, frameOf(expected.layout));
    const auto children = expectedChildren(application, expected.layout);
    ASSERT_EQ(children.size(), expected.children);
    EXPECT_EQ(search.children, children);
  }
}

TEST(TableRowsInView, AreOnlyThoseThatMeetAnAreaSmallerThanTheTable) {
  // A clip that cuts the table, as a window partly off its screen does: of the rows that the table
  // shows, only those inside the clip are in view.
  const BusPageApplication application(tableNodes(middle), "gtk", 0);
  const Rect clip{0, rowsTop + 5 * rowHeight, 800, 4 * rowHeight};
  const auto search = childrenInView(application, clip);
  // The clip meets rows 295 to 299, the first and the last in part; the headers come whatever it cuts.
  std::vector<Element> children{application.element(firstChild), application.element(firstChild + 1)};
  for (int row = 295; row <= 299; ++row) {
    for (int column = 0; column < middle.columns; ++column) {
      children.push_back(application.element(cellNode(middle, row, column)));
    }
  }
  EXPECT_EQ(search.children, children);
}

struct Misfit {
  const char* name;
  Layout layout;
  std::function<void(std::vector<BusPageNode>&, const Layout&)> change;
};

void expectNoAnswer(const Misfit& misfit, std::optional<Rect> area = std::nullopt) {
  SCOPED_TRACE(misfit.name);
  auto nodes = tableNodes(misfit.layout);
  if (misfit.change) misfit.change(nodes, misfit.layout);
  const BusPageApplication application(std::move(nodes), "gtk", 0);
  const auto search = childrenInView(application, area.value_or(frameOf(misfit.layout)));
  EXPECT_EQ(search.children, std::nullopt);
  EXPECT_LT(search.seconds, quickSeconds);
}

TEST(TableRowsInView, ATableThatDoesNotFitTheSearchGivesNoAnswer) {
  const Misfit misfits[] = {
      {"it claims a row more than it has", middle, [](auto& nodes, auto&) { ++nodes[table].table->rows; }},
      {"it claims a child more than it has", middle,
       [](auto& nodes, auto&) {
         nodes[table].childCount = static_cast<std::int32_t>(nodes[table].children.size()) + 1;
       }},
      {"it has more headers than columns", {.headers = 3, .scrolledBy = middle.scrolledBy}, {}},
      {"it has fewer than 512 children", {.rows = 254, .scrolledBy = 100 * rowHeight}, {}},
      {"its cells name another parent", middle,
       [](auto& nodes, const Layout& layout) {
         for (int row = 0; row < layout.rows; ++row) {
           for (int column = 0; column < layout.columns; ++column) cell(nodes, layout, row, column).parent = root;
         }
       }},
      {"none of its rows shows, so the middle of its visible part hits nothing",
       {.scrolledBy = 600 * rowHeight + 1000},
       {}},
      {"a cell of the first row in view has the placeholder for its place", middle,
       [](auto& nodes, const Layout& layout) {
         for (int column = 0; column < layout.columns; ++column) {
           cell(nodes, layout, rowsShown(layout).first, column).neverPlaced = true;
         }
       }},
      {"a cell of the first row in view answers its place with an error", middle,
       [](auto& nodes, const Layout& layout) {
         for (int column = 0; column < layout.columns; ++column) {
           cell(nodes, layout, rowsShown(layout).first, column).placeUnanswered = true;
         }
       }},
      {"the first and the last row in view have swapped places", middle,
       [](auto& nodes, const Layout& layout) {
         const auto [first, last] = rowsShown(layout);
         for (int column = 0; column < layout.columns; ++column) {
           std::swap(cell(nodes, layout, first, column).extents, cell(nodes, layout, last, column).extents);
         }
       }},
      {"it is a page's table", middle,
       [](auto& nodes, auto&) {
         nodes[root].role = ATSPI_ROLE_DOCUMENT_WEB;
         nodes[root].text = "\xEF\xBF\xBC";
       }},
  };
  for (const auto& misfit : misfits) expectNoAnswer(misfit);
  // The middle of the visible part falls on a header, not a cell.
  expectNoAnswer({"only its headers are in the area", middle, {}}, Rect{tableLeft, tableTop, tableWidth, rowHeight});
}

TEST(TableRowsInView, HostileCountsEndTheSearchAtOnceWithoutAnAnswer) {
  const Layout oneColumn{.columns = 1, .headers = 1, .scrolledBy = middle.scrolledBy};
  const Misfit misfits[] = {
      {"it claims INT_MAX children, of which all but the last are headers", oneColumn,
       [](auto& nodes, auto&) {
         nodes[table].childCount = INT_MAX;
         nodes[table].table = BusPageNode::Table{.rows = 1, .columns = 1, .firstCell = INT_MAX - 1};
       }},
      {"it claims INT_MAX children, a header and rows it does not have", oneColumn,
       [](auto& nodes, auto&) {
         nodes[table].childCount = INT_MAX;
         nodes[table].table->rows = INT_MAX - 1;
       }},
      {"every one of its rows shows, more children than a screen can show",
       {.rows = 2100, .viewHeight = 2100 * rowHeight},
       {}},
  };
  for (const auto& misfit : misfits) expectNoAnswer(misfit);
}

}  // namespace
}  // namespace tessaryn::testing
