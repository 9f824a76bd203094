// The count of a node's children is the application's own, so that a list of them that comes back
// shorter than the count shows that children were left out.

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include "support/desktop/bus_page_application.hpp"
#include "support/present.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {
namespace {

constexpr const char* object = "\xEF\xBF\xBC";

enum Node { root, panel, paragraph, link, shortPanel, shortParagraph, shortLink, first, second };

std::vector<BusPageNode> tree() {
  std::vector<BusPageNode> nodes(9);
  nodes[root] = {.role = ATSPI_ROLE_FILLER,
                 .extents = {0, 0, 800, 600},
                 .children = {panel, paragraph, shortPanel, shortParagraph}};
  nodes[panel] = {.role = ATSPI_ROLE_PANEL, .extents = {0, 0, 800, 100}, .children = {first, second}};
  nodes[paragraph] = {.role = ATSPI_ROLE_PARAGRAPH,
                      .text = std::string("Runs ") + object + " here",
                      .extents = {0, 100, 400, 20},
                      .children = {link}};
  nodes[link] = {.role = ATSPI_ROLE_LINK, .text = "link", .extents = {50, 100, 40, 20}};
  // Each claims one child more than it lists.
  nodes[shortPanel] = {
      .role = ATSPI_ROLE_PANEL, .extents = {0, 200, 800, 100}, .children = {first, second}, .childCount = 3};
  nodes[shortParagraph] = {.role = ATSPI_ROLE_PARAGRAPH,
                           .text = std::string("Runs ") + object + " here" + object,
                           .extents = {0, 300, 400, 20},
                           .children = {shortLink},
                           .childCount = 2};
  nodes[shortLink] = {.role = ATSPI_ROLE_LINK, .text = "link", .extents = {50, 300, 40, 20}};
  nodes[first] = {.role = ATSPI_ROLE_LABEL, .text = "First", .extents = {0, 0, 100, 20}};
  nodes[second] = {.role = ATSPI_ROLE_LABEL, .text = "Second", .extents = {0, 20, 100, 20}};
  return nodes;
}

TEST(ChildCount, IsTheApplicationsCountWithTheTextRunsBesideIt) {
  BusPageApplication application(tree(), "GTK", 0);
  desktop::AtspiDesktop desktop;
  const struct {
    Node node;
    std::size_t listed;
    int counted;
  } cases[] = {{panel, 2, 2}, {paragraph, 3, 3}, {shortPanel, 2, 3}, {shortParagraph, 3, 4}};
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.node);
    const auto element = application.element(expected.node);
    EXPECT_EQ(present(desktop.children(element, 0, 64)).size(), expected.listed);
    EXPECT_EQ(desktop.childCount(element), expected.counted);
  }
}

}  // namespace
}  // namespace tessaryn::testing
