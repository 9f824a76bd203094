// What the desktop remembers of nodes is forgotten all at once when it is full, the numbers of
// documents with the nodes: the children of a page remembered as it is forgotten still know their
// document.

#include "tessaryn/platform/desktop/linux/atspi/node_memory.hpp"

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace tessaryn::testing {
namespace {

using desktop::Element;
using desktop::atspi::maximumRememberedNodes;

Element node(std::size_t number) { return Element{":1.7", "/org/a11y/atspi/accessible/" + std::to_string(number)}; }

TEST(NodeMemory, ChildrenThatFillItPastTheBoundForgetTheRestAndKeepTheirDocument) {
  struct Case {
    std::size_t othersRemembered;
    bool forgetsOthers;
  };
  // With the document, the others and the two children: at the bound, and one past it.
  const Case cases[] = {{maximumRememberedNodes - 3, false}, {maximumRememberedNodes - 2, true}};
  const Element document{":1.7", "/org/a11y/atspi/accessible/document"};
  const std::vector<Element> children{{":1.7", "/org/a11y/atspi/accessible/first"},
                                      {":1.7", "/org/a11y/atspi/accessible/second"}};
  for (const auto& [othersRemembered, forgetsOthers] : cases) {
    SCOPED_TRACE(othersRemembered);
    desktop::atspi::Connections connections({}, 1);
    desktop::atspi::NodeMemory memory(connections);
    memory.rememberRole(document, ATSPI_ROLE_DOCUMENT_WEB);
    for (std::size_t number = 0; number < othersRemembered; ++number) {
      memory.rememberRole(node(number), ATSPI_ROLE_PARAGRAPH);
    }
    memory.rememberPageChildren(document, children);
    EXPECT_EQ(memory.rememberedRole(node(0)).has_value(), !forgetsOthers);
    for (const auto& child : children) {
      EXPECT_EQ(memory.listedBy(child), document);
      EXPECT_EQ(memory.documentOf(child), document);
    }
  }
}

}  // namespace
}  // namespace tessaryn::testing
