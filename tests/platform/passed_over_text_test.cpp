// A node's own text comes once: in static children that repeat it, in text runs, or, where its
// children carry none of it, as text that the desktop says its children pass over.

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/desktop/bus_page_application.hpp"
#include "support/present.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {
namespace {

constexpr const char* object = "\xEF\xBF\xBC";

enum Node {
  root,
  viewerPage,
  pageLink,
  repeatingParagraph,
  staticBefore,
  paragraphLink,
  staticAfter,
  runParagraph,
  runLink,
  button,
  buttonLabel,
  emptyPanel,
  panelLink,
  captionPanel,
  panelButton,
};

// A document viewer's page with a link on it, whose text stands beside it and is read as a run
// before it; Chromium's paragraph, whose text its static children repeat; Gecko's paragraph, whose
// text becomes runs; a button whose label repeats its text; a panel whose text is only its child's
// mark; a panel whose caption stands in no child, beside a button.
std::vector<BusPageNode> tree() {
  std::vector<BusPageNode> nodes(15);
  nodes[root] = {.role = ATSPI_ROLE_FILLER,
                 .extents = {0, 0, 800, 600},
                 .children = {viewerPage, repeatingParagraph, runParagraph, button, emptyPanel, captionPanel}};
  nodes[viewerPage] = {.role = ATSPI_ROLE_PAGE,
                       .text = "The whole text of the page, with a link",
                       .extents = {0, 0, 800, 300},
                       .children = {pageLink}};
  nodes[pageLink] = {.role = ATSPI_ROLE_LINK, .extents = {0, 0, 100, 20}};
  nodes[repeatingParagraph] = {.role = ATSPI_ROLE_PARAGRAPH,
                               .text = std::string("Before ") + object + " after",
                               .extents = {0, 300, 400, 20},
                               .children = {staticBefore, paragraphLink, staticAfter}};
  nodes[staticBefore] = {.role = ATSPI_ROLE_STATIC, .text = "Before ", .extents = {0, 300, 70, 20}};
  nodes[paragraphLink] = {.role = ATSPI_ROLE_LINK, .text = "words", .extents = {70, 300, 50, 20}};
  nodes[staticAfter] = {.role = ATSPI_ROLE_STATIC, .text = " after", .extents = {120, 300, 60, 20}};
  nodes[runParagraph] = {.role = ATSPI_ROLE_PARAGRAPH,
                         .text = std::string("Runs ") + object + " here",
                         .extents = {0, 320, 400, 20},
                         .children = {runLink}};
  nodes[runLink] = {.role = ATSPI_ROLE_LINK, .text = "link", .extents = {50, 320, 40, 20}};
  nodes[button] = {
      .role = ATSPI_ROLE_PUSH_BUTTON, .text = "Open", .extents = {0, 340, 60, 20}, .children = {buttonLabel}};
  nodes[buttonLabel] = {.role = ATSPI_ROLE_LABEL, .text = "Open", .extents = {0, 340, 60, 20}};
  nodes[emptyPanel] = {.role = ATSPI_ROLE_PANEL, .text = object, .extents = {0, 360, 400, 20}, .children = {panelLink}};
  nodes[panelLink] = {.role = ATSPI_ROLE_LINK, .text = "away", .extents = {0, 360, 40, 20}};
  nodes[captionPanel] = {.role = ATSPI_ROLE_PANEL,
                         .text = "A caption that no child holds",
                         .extents = {0, 380, 400, 20},
                         .children = {panelButton}};
  nodes[panelButton] = {.role = ATSPI_ROLE_PUSH_BUTTON, .extents = {300, 380, 60, 20}};
  return nodes;
}

TEST(PassedOverText, OnlyTextThatNoChildCarriesIsPassedOver) {
  BusPageApplication application(tree(), "GTK", 0);
  desktop::AtspiDesktop desktop;
  const struct {
    Node node;
    std::size_t children;
    bool passedOver;
  } cases[] = {
      {viewerPage, 2, false}, {repeatingParagraph, 3, false}, {runParagraph, 3, false},
      {button, 1, false},     {emptyPanel, 1, false},         {captionPanel, 1, true},
  };
  present(desktop.children(application.element(root), 0, 64));
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.node);
    const auto element = application.element(expected.node);
    EXPECT_EQ(present(desktop.children(element, 0, 64)).size(), expected.children);
    EXPECT_EQ(desktop.passesOverText(element), expected.passedOver);
  }
}

TEST(PassedOverText, NodesReadTogetherAreJudgedEachOnItsOwn) {
  BusPageApplication application(tree(), "GTK", 0);
  desktop::AtspiDesktop desktop;
  const auto level = present(desktop.children(application.element(root), 0, 64));
  ASSERT_EQ(level.size(), 6U);
  desktop.children(level, 0, 64);
  EXPECT_TRUE(desktop.passesOverText(level.back()));
  for (std::size_t index = 0; index + 1 < level.size(); ++index) EXPECT_FALSE(desktop.passesOverText(level[index]));
}

// Gecko answers a text with the marks of its children alone until its cache is filled, which on a
// large page takes longer than the desktop waits. A node whose children were read while its text
// was still that placeholder is found out once the application shows its cache filled: its
// children then pass over the text it turned out to hold. A text of marks alone stays one.
TEST(PassedOverText, ATextTakenWhileItWasAPlaceholderIsFoundOutOnceTheCacheIsFilled) {
  enum Deep { document, outer, inner };
  std::vector<BusPageNode> nodes(3);
  nodes[document] = {.role = ATSPI_ROLE_DOCUMENT_WEB, .text = object, .extents = {0, 0, 800, 600}, .children = {outer}};
  nodes[outer] = {.role = ATSPI_ROLE_SECTION,
                  .text = std::string("Outer words ") + object,
                  .extents = {0, 0, 800, 600},
                  .children = {inner}};
  nodes[inner] = {.role = ATSPI_ROLE_PARAGRAPH, .text = "Inner words", .extents = {0, 20, 800, 20}};
  // Longer than the desktop waits for the document's text and then the outer section's.
  constexpr double textFillSeconds = 1.3;
  BusPageApplication application(std::move(nodes), "Gecko", textFillSeconds);
  desktop::AtspiDesktop desktop;
  const auto start = std::chrono::steady_clock::now();
  present(desktop.children(application.element(document), 0, 64));
  EXPECT_EQ(present(desktop.children(application.element(outer), 0, 64)).size(), 1U) << "no run while a placeholder";
  EXPECT_FALSE(desktop.passesOverText(application.element(outer))) << "not yet known";

  std::this_thread::sleep_until(start + std::chrono::duration<double>(textFillSeconds + 0.1));
  present(desktop.children(application.element(inner), 0, 64));
  EXPECT_TRUE(desktop.passesOverText(application.element(outer)));
  EXPECT_FALSE(desktop.passesOverText(application.element(document)));
}

}  // namespace
}  // namespace tessaryn::testing
