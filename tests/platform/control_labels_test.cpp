// A check box or radio button whose name is a label drawn beside it, but which the page gives no
// node to read, leaves its label unread; one whose label has a node, or whose name is drawn
// nowhere, does not.

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/desktop/bus_page_application.hpp"
#include "support/present.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {
namespace {

struct Control {
  const char* what;
  std::uint32_t role;
  const char* nameFrom;
  std::vector<std::uint32_t> relations;
  bool showing;
  bool labelUnread;
};

TEST(ControlLabels, OnlyAControlNamedByALabelThatHasNoNodeLeavesItUnread) {
  const std::vector<Control> controls = {
      {"a check box named by a label of plain text", ATSPI_ROLE_CHECK_BOX, "related-element", {}, true, true},
      {"a radio button named so", ATSPI_ROLE_RADIO_BUTTON, "related-element", {ATSPI_RELATION_MEMBER_OF}, true, true},
      {"a radio button labelled by a node of its label",
       ATSPI_ROLE_RADIO_BUTTON,
       "related-element",
       {ATSPI_RELATION_MEMBER_OF, ATSPI_RELATION_LABELLED_BY},
       true,
       false},
      {"a check box named by its aria-label", ATSPI_ROLE_CHECK_BOX, "attribute", {}, true, false},
      {"a check box named by its title", ATSPI_ROLE_CHECK_BOX, "tooltip", {}, true, false},
      {"a check box that does not say where its name comes from", ATSPI_ROLE_CHECK_BOX, "", {}, true, false},
      {"a check box out of sight", ATSPI_ROLE_CHECK_BOX, "related-element", {}, false, false},
      {"a field named by a label of plain text", ATSPI_ROLE_ENTRY, "related-element", {}, true, false},
  };
  std::vector<BusPageNode> nodes(controls.size() + 1);
  nodes[0] = {.role = ATSPI_ROLE_DOCUMENT_WEB, .extents = {0, 0, 800, 600}};
  for (std::size_t index = 0; index < controls.size(); ++index) {
    const Control& control = controls[index];
    auto& node = nodes[index + 1];
    node = {
        .role = control.role, .name = "Label words", .extents = {10, 20 * static_cast<std::int32_t>(index), 13, 13}};
    if (*control.nameFrom != '\0') node.attributes = {{"name-from", control.nameFrom}};
    node.relations = control.relations;
    node.showing = control.showing;
    nodes[0].children.push_back(static_cast<int>(index + 1));
  }
  BusPageApplication application(nodes, "Chromium", 0);
  desktop::AtspiDesktop desktop;
  const auto elements = present(desktop.children(application.element(0), 0, 64));
  ASSERT_EQ(elements.size(), controls.size());
  const auto infos = desktop.inspect(elements);
  for (std::size_t index = 0; index < controls.size(); ++index) {
    EXPECT_EQ(infos[index].labelUnread, controls[index].labelUnread) << controls[index].what;
  }
}

}  // namespace
}  // namespace tessaryn::testing
