// A document viewer's long document, served on the private desktop's bus as evince serves one: the
// pages in view are found from the page the document calls current, and no page out of view is
// asked anything but its role and its states.

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "support/desktop/bus_page_application.hpp"
#include "support/desktop/viewer_document.hpp"
#include "support/present.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {
namespace {

const desktop::Rect view{0, 40, 1000, 760};

TEST(PagesInView, AreTheCurrentPageAndTheNextAndNoOtherPageIsLaidOut) {
  const struct {
    const char* name;
    int pages;
    int current;
  } cases[] = {{"the first page", 200, 1}, {"page 40", 200, 40}, {"the page before the last", 200, 199}};
  for (const auto& [name, pages, current] : cases) {
    SCOPED_TRACE(name);
    const ViewerDocument viewer(pages, current, 0);
    BusPageApplication served(viewer.nodes(), ViewerDocument::toolkit, 0);
    desktop::AtspiDesktop desktop;
    // The document's role is known once it has been looked at, as a read looks at it before its children.
    ASSERT_EQ(desktop.inspect(served.element(ViewerDocument::documentNode())).role, desktop::Role::document);
    const auto inView = desktop.visibleChildren(served.element(ViewerDocument::documentNode()), view);
    EXPECT_EQ(inView,
              (std::vector{served.element(viewer.pageNode(current)), served.element(viewer.pageNode(current + 1))}));
    for (int page = 1; page <= pages; ++page) {
      EXPECT_EQ(served.layoutQuestions(viewer.pageNode(page)), 0) << "page " << page;
      const bool nearCurrent = page >= current - 2 && page <= current + 3;
      if (!nearCurrent) {
        EXPECT_EQ(served.stateQuestions(viewer.pageNode(page)), 0) << "page " << page;
      }
    }
  }
}

// Zoomed out, seven pages share the view: the pages asked about widen from the current page while
// those at the end still show, and stop at the first beyond them that does not.
TEST(PagesInView, WidenWhileThePagesAtTheEndShow) {
  constexpr int current = 40;
  constexpr int shown = 7;
  const ViewerDocument viewer(200, current, 0, 0.2);
  BusPageApplication served(viewer.nodes(), ViewerDocument::toolkit, 0);
  desktop::AtspiDesktop desktop;
  ASSERT_EQ(desktop.inspect(served.element(ViewerDocument::documentNode())).role, desktop::Role::document);
  std::vector<desktop::Element> expected;
  for (int page = current; page < current + shown; ++page) expected.push_back(served.element(viewer.pageNode(page)));
  EXPECT_EQ(desktop.visibleChildren(served.element(ViewerDocument::documentNode()), view), expected);
  for (int page = 1; page <= viewer.pages(); ++page) {
    EXPECT_EQ(served.layoutQuestions(viewer.pageNode(page)), 0) << "page " << page;
    const bool asked = page >= current - 2 && page <= current + 2 * shown;
    if (!asked) {
      EXPECT_EQ(served.stateQuestions(viewer.pageNode(page)), 0) << "page " << page;
    }
  }
}

// A document that names no current page, or whose children near it are no pages, is not searched
// this way: its children are all looked at, as any document's.
TEST(PagesInView, AreNotSoughtWhereTheDocumentNamesNoCurrentPageOrHoldsOtherNodes) {
  constexpr int current = 40;
  const ViewerDocument viewer(200, current, 0);
  auto unnamed = viewer.nodes();
  unnamed[static_cast<std::size_t>(ViewerDocument::documentNode())].currentPage.reset();
  auto paragraphs = viewer.nodes();
  paragraphs[static_cast<std::size_t>(viewer.pageNode(current + 1))].role = ATSPI_ROLE_PARAGRAPH;
  const struct {
    const char* name;
    std::vector<BusPageNode> nodes;
  } cases[] = {{"no current page", unnamed}, {"a paragraph beside the current page", paragraphs}};
  for (const auto& [name, nodes] : cases) {
    SCOPED_TRACE(name);
    BusPageApplication served(nodes, ViewerDocument::toolkit, 0);
    desktop::AtspiDesktop desktop;
    ASSERT_EQ(desktop.inspect(served.element(ViewerDocument::documentNode())).role, desktop::Role::document);
    EXPECT_EQ(desktop.visibleChildren(served.element(ViewerDocument::documentNode()), view), std::nullopt);
  }
}

}  // namespace
}  // namespace tessaryn::testing
