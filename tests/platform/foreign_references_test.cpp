// An application may name nodes of another application in its answers: among its children, as its
// focus, as a parent, as the node at a point of a table. The desktop never follows such a reference:
// the other application is never asked anything, and a node whose children named one says that its
// children pass over what it shows. An application that names its own nodes by a well-known name it
// owns is read as it would be by its unique name.

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "support/desktop/bus_page_application.hpp"
#include "support/present.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {
namespace {

enum Node { application, window, ownLabel, standIn, page, focusedInPage };
enum OtherNode { otherPanel, secretLabel };

constexpr const char* secret = "The other application's secret";

// The other application: a focused label that holds a secret.
std::vector<BusPageNode> otherTree() {
  std::vector<BusPageNode> nodes(2);
  nodes[otherPanel] = {.role = ATSPI_ROLE_PANEL, .extents = {10, 100, 300, 200}, .children = {secretLabel}};
  nodes[secretLabel] = {
      .role = ATSPI_ROLE_LABEL, .text = secret, .extents = {10, 100, 300, 200}, .states = {ATSPI_STATE_FOCUSED}};
  return nodes;
}

// A window with a label of its own and, among its children, a node that names the other
// application's secret label; the label names that node as its parent. A page of the window names
// it too, as its focused node, when it is asked for those.
std::vector<BusPageNode> hostileTree(const desktop::Element& foreign) {
  std::vector<BusPageNode> nodes(6);
  nodes[application] = {.role = ATSPI_ROLE_APPLICATION, .children = {window}};
  nodes[window] = {
      .role = ATSPI_ROLE_FRAME, .active = true, .extents = {0, 0, 800, 600}, .children = {ownLabel, standIn, page}};
  nodes[ownLabel] = {
      .role = ATSPI_ROLE_LABEL, .text = "A line of its own", .extents = {10, 10, 300, 20}, .parent = standIn};
  nodes[standIn] = {.role = ATSPI_ROLE_FILLER, .extents = {10, 100, 300, 200}, .standsFor = foreign};
  nodes[page] = {.role = ATSPI_ROLE_DOCUMENT_WEB, .extents = {0, 300, 800, 300}, .children = {focusedInPage}};
  nodes[focusedInPage] = {
      .role = ATSPI_ROLE_FILLER, .extents = {10, 310, 300, 20}, .standsFor = foreign, .states = {ATSPI_STATE_FOCUSED}};
  return nodes;
}

TEST(ForeignReferences, AreNeverFollowedAndTheChildrenSayWhatTheyPassOver) {
  const struct {
    const char* name;
    /// The other application is named by a well-known name it owns, not by its unique name.
    const char* otherName;
    /// The hostile application names its own nodes by a well-known name it owns.
    const char* ownName;
  } cases[] = {
      {"by unique names", nullptr, nullptr},
      {"the other by a well-known name", "org.example.ForeignOther", nullptr},
      {"its own nodes by a well-known name", nullptr, "org.example.ForeignHostile"},
  };
  for (const auto& naming : cases) {
    SCOPED_TRACE(naming.name);
    BusPageApplication other(otherTree(), "GTK", 0);
    desktop::Element foreign = other.element(secretLabel);
    if (naming.otherName != nullptr) {
      ASSERT_TRUE(other.answerByName(naming.otherName));
      foreign.busName = naming.otherName;
    }
    BusPageApplication hostile(hostileTree(foreign), "GTK", 0);
    if (naming.ownName != nullptr) {
      ASSERT_TRUE(hostile.answerByName(naming.ownName));
    }
    desktop::AtspiDesktop desktop;
    const auto root = hostile.element(application);

    // Its own children come under its unique name, the other's node not at all.
    const auto children = present(desktop.children(hostile.element(window), 0, 64));
    EXPECT_EQ(children, (std::vector{hostile.element(ownLabel), hostile.element(page)}));
    EXPECT_TRUE(desktop.passesOverText(hostile.element(window)));
    EXPECT_EQ(desktop.focusedElement(root), std::nullopt);
    EXPECT_EQ(desktop.parent(hostile.element(ownLabel)), std::nullopt);
    EXPECT_EQ(other.calls(), 0) << "the other application was asked";
  }
}

// A long table, as GTK's tree view lays out a list: a row of cells one below the other, those
// scrolled out of view placed at the smallest integer. The desktop finds the rows in view from the
// cell at the middle of the table, which the hostile application answers with the other
// application's node: the search ends without an answer, and every child is looked at instead.
constexpr int tableRows = 600;
constexpr std::int32_t rowHeight = 20;
constexpr std::int32_t tableHeight = 300;
constexpr int middleRow = 307;
constexpr std::int32_t scrolledBy = 300 * rowHeight;

enum TableNode { tableWindow, table, firstRow };

std::vector<BusPageNode> tableTree(const desktop::Element& foreign) {
  std::vector<BusPageNode> nodes(firstRow);
  nodes[tableWindow] = {.role = ATSPI_ROLE_FRAME, .extents = {0, 0, 800, 600}, .children = {table}};
  nodes[table] = {.role = ATSPI_ROLE_TABLE,
                  .extents = {0, 0, 400, tableHeight},
                  .table = BusPageNode::Table{.rows = tableRows, .columns = 1, .firstCell = 0}};
  for (int row = 0; row < tableRows; ++row) {
    const std::int32_t top = row * rowHeight - scrolledBy;
    const bool shows = top + rowHeight > 0 && top < tableHeight;
    nodes.push_back(
        {.role = ATSPI_ROLE_TABLE_CELL,
         .text = "Row " + std::to_string(row),
         .extents = shows ? std::array{0, top, 400, rowHeight} : std::array{INT_MIN, INT_MIN, 400, rowHeight},
         .standsFor = row == middleRow ? std::optional(foreign) : std::nullopt});
    nodes[table].children.push_back(static_cast<int>(nodes.size()) - 1);
  }
  return nodes;
}

TEST(ForeignReferences, ANodeOfAnotherApplicationAtAPointEndsTheSearchForWhatShows) {
  BusPageApplication other(otherTree(), "GTK", 0);
  BusPageApplication hostile(tableTree(other.element(secretLabel)), "GTK", 0);
  desktop::AtspiDesktop desktop;
  desktop.inspect(hostile.element(table));
  EXPECT_EQ(desktop.visibleChildren(hostile.element(table), {0, 0, 400, tableHeight}), std::nullopt);
  EXPECT_EQ(other.calls(), 0) << "the other application was asked";
}

// The other side: a window whose children are all its own passes nothing over, whichever of its
// names it gives them by.
TEST(ForeignReferences, AWindowOfItsOwnNodesPassesNothingOver) {
  for (const bool byWellKnownName : {false, true}) {
    SCOPED_TRACE(byWellKnownName);
    auto nodes = hostileTree({});
    nodes[window].children = {ownLabel};
    nodes[ownLabel].parent.reset();
    BusPageApplication own(std::move(nodes), "GTK", 0);
    if (byWellKnownName) {
      ASSERT_TRUE(own.answerByName("org.example.ForeignOwn"));
    }
    desktop::AtspiDesktop desktop;
    EXPECT_EQ(present(desktop.children(own.element(window), 0, 64)), std::vector{own.element(ownLabel)});
    EXPECT_FALSE(desktop.passesOverText(own.element(window)));
    EXPECT_EQ(desktop.parent(own.element(ownLabel)), own.element(window));
  }
}

}  // namespace
}  // namespace tessaryn::testing
