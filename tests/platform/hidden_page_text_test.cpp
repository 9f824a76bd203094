// What a browser hides of a page, told from its own answers: Gecko gives a drawing's text no
// "showing", though it draws it, and keeps that state from a paragraph that an overflow clips away.

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>

#include "support/desktop/bus_page_application.hpp"
#include "support/present.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {
namespace {

constexpr const char* object = "\xEF\xBF\xBC";

enum Node { document, drawing, drawnText, drawnLink, linkedText, clipper, clippedAway };

std::vector<BusPageNode> page() {
  std::vector<BusPageNode> nodes(7);
  nodes[document] = {.role = ATSPI_ROLE_DOCUMENT_WEB,
                     .text = std::string(object) + object,
                     .attributes = {{"tag", "body"}},
                     .extents = {0, 0, 800, 600},
                     .children = {drawing, clipper}};
  nodes[drawing] = {.role = ATSPI_ROLE_IMAGE,
                    .text = std::string(object) + object,
                    .attributes = {{"tag", "svg"}},
                    .extents = {0, 0, 300, 60},
                    .children = {drawnText, drawnLink}};
  nodes[drawnText] = {.role = ATSPI_ROLE_SECTION,
                      .text = "drawn words",
                      .attributes = {{"tag", "text"}},
                      .extents = {10, 5, 110, 20},
                      .showing = false};
  nodes[drawnLink] = {.role = ATSPI_ROLE_LINK,
                      .text = object,
                      .attributes = {{"tag", "a"}},
                      .extents = {10, 30, 110, 20},
                      .children = {linkedText},
                      .showing = false};
  nodes[linkedText] = {.role = ATSPI_ROLE_SECTION,
                       .text = "linked words",
                       .attributes = {{"tag", "text"}},
                       .extents = {10, 30, 120, 20},
                       .showing = false};
  nodes[clipper] = {.role = ATSPI_ROLE_SECTION,
                    .text = object,
                    .attributes = {{"tag", "div"}},
                    .extents = {0, 100, 800, 20},
                    .children = {clippedAway}};
  nodes[clippedAway] = {.role = ATSPI_ROLE_PARAGRAPH,
                        .text = "clipped words",
                        .attributes = {{"tag", "p"}},
                        .extents = {0, 120, 800, 20},
                        .showing = false};
  return nodes;
}

// The children of `parent`, each looked at as the reader looks at them: inspected, then its
// children listed.
std::vector<desktop::Element> walkedChildren(desktop::AtspiDesktop& desktop, const desktop::Element& parent) {
  auto children = present(desktop.children(parent, 0, 64));
  desktop.inspect(children);
  desktop.children(children, 0, 64);
  return children;
}

TEST(HiddenPageText, GeckoDrawsTheTextOfADrawingThatShowsButNotAParagraphClippedAway) {
  for (const char* toolkit : {"Gecko", "Chromium"}) {
    SCOPED_TRACE(toolkit);
    BusPageApplication application(page(), toolkit, 0);
    desktop::AtspiDesktop desktop;
    desktop.inspect(application.element(document));
    const auto level = walkedChildren(desktop, application.element(document));
    ASSERT_EQ(level.size(), 2U);
    const auto drawn = walkedChildren(desktop, level[0]);
    ASSERT_EQ(drawn.size(), 2U);
    const auto linked = walkedChildren(desktop, drawn[1]);
    const auto clipped = walkedChildren(desktop, level[1]);
    ASSERT_EQ(linked.size(), 1U);
    ASSERT_EQ(clipped.size(), 1U);

    const bool gecko = std::string(toolkit) == "Gecko";
    // The drawing's text comes as runs of its nodes, which take their states.
    for (const auto& element : {drawn[0], drawn[1], linked[0]}) {
      EXPECT_EQ(desktop.inspect(element).hidden, !gecko) << element.path;
      const auto runs = present(desktop.children(element, 0, 64));
      for (const auto& run : runs) EXPECT_EQ(desktop.inspect(run).hidden, !gecko) << element.path;
    }
    EXPECT_TRUE(desktop.inspect(clipped[0]).hidden);
  }
}

// A div one line high whose overflow hides the two lines below, and an element of one point that
// clips a screen reader's text, as each browser gives them.
enum ClippedNode { clippedDocument, overflowDiv, readerOnlyHolder, readerOnlyRun, wholeParagraph, wholeRun, lineBreak };

std::vector<BusPageNode> clippedPage() {
  std::vector<BusPageNode> nodes(7);
  nodes[clippedDocument] = {.role = ATSPI_ROLE_DOCUMENT_WEB,
                            .text = std::string(object) + object + object,
                            .extents = {0, 0, 800, 600},
                            .children = {overflowDiv, readerOnlyHolder, wholeParagraph}};
  nodes[overflowDiv] = {.role = ATSPI_ROLE_SECTION,
                        .text = "first line\nsecond line\nthird line",
                        .attributes = {{"tag", "div"}},
                        .extents = {0, 100, 400, 20},
                        .lineHeight = 20};
  nodes[readerOnlyHolder] = {.role = ATSPI_ROLE_SECTION,
                             .text = "secret words",
                             .attributes = {{"tag", "div"}},
                             .extents = {0, 200, 1, 2},
                             .children = {readerOnlyRun}};
  nodes[readerOnlyRun] = {.role = ATSPI_ROLE_STATIC, .text = "secret words", .extents = {0, 200, 120, 40}};
  nodes[wholeParagraph] = {.role = ATSPI_ROLE_PARAGRAPH,
                           .text = "whole words",
                           .attributes = {{"tag", "p"}},
                           .extents = {0, 300, 400, 20},
                           .children = {wholeRun, lineBreak}};
  nodes[wholeRun] = {.role = ATSPI_ROLE_STATIC, .text = "whole words", .extents = {0, 300, 110, 20}};
  // Chromium's run for a `<br>`: a place with a height and no width.
  nodes[lineBreak] = {.role = ATSPI_ROLE_STATIC, .text = "\n", .extents = {110, 300, 0, 20}};
  return nodes;
}

// The text of each element that shows inside the window, as the reader asks for it: its look,
// then its visible text.
std::vector<std::optional<std::string>> shownTexts(desktop::AtspiDesktop& desktop,
                                                   const std::vector<desktop::Element>& elements) {
  const auto infos = desktop.inspect(elements);
  std::vector<desktop::Element> shown;
  std::vector<std::optional<desktop::Rect>> frames;
  for (std::size_t index = 0; index < elements.size(); ++index) {
    if (infos[index].hidden) continue;
    shown.push_back(elements[index]);
    frames.push_back(infos[index].frame);
  }
  const std::vector<desktop::Rect> areas(shown.size(), desktop::Rect{0, 0, 800, 600});
  std::vector<std::optional<std::string>> texts;
  for (const auto& visible : desktop.visibleTexts(shown, areas, frames, INT64_MAX)) {
    texts.push_back(visible ? visible->text : std::nullopt);
  }
  return texts;
}

TEST(HiddenPageText, GeckoShowsOnlyTheLinesInsideTheBoxOfTheirElement) {
  BusPageApplication application(clippedPage(), "Gecko", 0);
  desktop::AtspiDesktop desktop;
  desktop.inspect(application.element(clippedDocument));
  const auto level = walkedChildren(desktop, application.element(clippedDocument));
  ASSERT_EQ(level.size(), 3U);
  const auto runs = present(desktop.children(level[0], 0, 64));
  ASSERT_EQ(runs.size(), 1U);
  const auto texts = shownTexts(desktop, runs);
  ASSERT_EQ(texts.size(), 1U);
  EXPECT_EQ(present(texts[0]), "first line\n");
}

TEST(HiddenPageText, ChromiumShowsNoneOfARunWhoseElementIsTooSmallForACharacterNorOfALineBreak) {
  BusPageApplication application(clippedPage(), "Chromium", 0);
  desktop::AtspiDesktop desktop;
  desktop.inspect(application.element(clippedDocument));
  const auto level = walkedChildren(desktop, application.element(clippedDocument));
  ASSERT_EQ(level.size(), 3U);
  const auto readerOnly = present(desktop.children(level[1], 0, 64));
  const auto whole = present(desktop.children(level[2], 0, 64));
  ASSERT_EQ(readerOnly.size(), 1U);
  ASSERT_EQ(whole.size(), 2U);
  EXPECT_TRUE(desktop.inspect(readerOnly[0]).hidden);
  EXPECT_TRUE(desktop.inspect(whole[1]).hidden) << "a line break shows no character";
  const auto texts = shownTexts(desktop, whole);
  ASSERT_EQ(texts.size(), 1U);
  EXPECT_EQ(present(texts[0]), "whole words");
}

// A page with a sidebar over the left of a paragraph, and a box over the whole of another. The page
// answers a point with the first of the document's children drawn there, as Gecko answers with the
// element on top.
enum CoveredNode { coveredDocument, sidebar, box, underBox, besideSidebar, free };

std::vector<BusPageNode> coveredPage() {
  std::vector<BusPageNode> nodes(6);
  nodes[coveredDocument] = {.role = ATSPI_ROLE_DOCUMENT_WEB,
                            .text = std::string(object) + object + object + object + object,
                            .extents = {0, 0, 800, 600},
                            .children = {sidebar, box, underBox, besideSidebar, free}};
  nodes[sidebar] = {.role = ATSPI_ROLE_SECTION, .text = object, .extents = {0, 0, 100, 600}};
  nodes[box] = {.role = ATSPI_ROLE_SECTION, .text = object, .extents = {150, 100, 400, 30}};
  nodes[underBox] = {.role = ATSPI_ROLE_PARAGRAPH, .text = "covered words", .extents = {150, 105, 400, 20}};
  nodes[besideSidebar] = {.role = ATSPI_ROLE_PARAGRAPH, .text = "partly covered words", .extents = {50, 200, 400, 20}};
  nodes[free] = {.role = ATSPI_ROLE_PARAGRAPH, .text = "free words", .extents = {150, 300, 400, 20}};
  return nodes;
}

// A window moved between two reads, as one snapped from the left half of the screen to the right:
// the page's box of the earlier read lies wholly beside its new one, and never cuts the page, whose
// look at it begins only once it is looked at.
TEST(HiddenPageText, APageMovedPastItsBoxOfAnEarlierReadShowsWhereItNowLies) {
  constexpr std::array<std::int32_t, 4> movedPage = {900, 0, 800, 600};
  constexpr desktop::Rect movedFrame{900, 0, 800, 600};
  for (const char* toolkit : {"Gecko", "Chromium"}) {
    SCOPED_TRACE(toolkit);
    BusPageApplication application(coveredPage(), toolkit, 0);
    desktop::AtspiDesktop desktop;
    desktop.inspect(application.element(coveredDocument));
    walkedChildren(desktop, application.element(coveredDocument));
    application.move(coveredDocument, movedPage);
    // Another desktop, which remembers nothing of the page, tells when the move has been made.
    desktop::AtspiDesktop onlooker;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (onlooker.inspect(application.element(coveredDocument)).frame != movedFrame &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto page = desktop.inspect(application.element(coveredDocument));
    EXPECT_EQ(page.frame, movedFrame);
    EXPECT_FALSE(page.hidden);
  }
}

TEST(HiddenPageText, GeckoLeavesOutTextThatAnotherElementCoversWhollyAndThePartCoveredOfAnother) {
  BusPageApplication application(coveredPage(), "Gecko", 0);
  desktop::AtspiDesktop desktop;
  desktop.inspect(application.element(coveredDocument));
  const auto level = walkedChildren(desktop, application.element(coveredDocument));
  ASSERT_EQ(level.size(), 5U);
  std::vector<desktop::Element> runs;
  for (const auto paragraph : {underBox, besideSidebar, free}) {
    const auto children = present(desktop.children(level[paragraph - 1], 0, 64));
    ASSERT_EQ(children.size(), 1U);
    runs.push_back(children[0]);
  }
  const auto infos = desktop.inspect(runs);
  EXPECT_TRUE(infos[0].hidden) << "the box covers the whole paragraph";
  EXPECT_FALSE(infos[1].hidden);
  EXPECT_FALSE(infos[2].hidden);
  for (const auto& info : infos) EXPECT_FALSE(info.visibilityUnverified) << "Gecko's answers verify it";
  const std::vector<desktop::Rect> areas(2, desktop::Rect{0, 0, 800, 600});
  const std::vector<std::optional<desktop::Rect>> frames = {infos[1].frame, infos[2].frame};
  const std::vector<desktop::Element> shown = {runs[1], runs[2]};
  const auto visible = desktop.visibleTexts(shown, areas, frames, INT64_MAX);
  // Characters are 10 points wide: the sidebar covers the first five.
  EXPECT_EQ(present(present(visible[0]).text), "y covered words") << "only what lies beside the sidebar shows";
  EXPECT_EQ(present(present(visible[1]).text), "free words");
}

// Where no other box lies over a text, as in a page of paragraphs that break across columns, a
// browser is never asked what it draws over the text: a point costs Gecko a millisecond on a
// large page.
TEST(HiddenPageText, GeckoIsAskedWhatItDrawsOnlyOverATextThatAnotherBoxLiesOver) {
  BusPageApplication application(coveredPage(), "Gecko", 0);
  desktop::AtspiDesktop desktop;
  desktop.inspect(application.element(coveredDocument));
  const auto level = walkedChildren(desktop, application.element(coveredDocument));
  ASSERT_EQ(level.size(), 5U);
  const auto freeRuns = present(desktop.children(level[free - 1], 0, 64));
  ASSERT_EQ(freeRuns.size(), 1U);
  const int asked = application.pointQuestions();
  EXPECT_FALSE(desktop.inspect(freeRuns[0]).hidden);
  EXPECT_EQ(application.pointQuestions(), asked) << "nothing lies over the free paragraph";

  const auto coveredRuns = present(desktop.children(level[underBox - 1], 0, 64));
  ASSERT_EQ(coveredRuns.size(), 1U);
  EXPECT_TRUE(desktop.inspect(coveredRuns[0]).hidden);
  EXPECT_GT(application.pointQuestions(), asked);
}

// Chromium's answer at a point cannot be trusted, so a text that another box lies over is kept,
// marked as one whose visibility was not verified; a text with no box over it is not marked. Its
// paragraphs hold static children, as Chromium's do.
std::vector<BusPageNode> chromiumCoveredPage(bool withBox) {
  auto nodes = coveredPage();
  if (!withBox) nodes[box].extents = {600, 400, 100, 30};
  for (const auto paragraph : {underBox, besideSidebar, free}) {
    nodes.push_back({.role = ATSPI_ROLE_STATIC, .text = nodes[paragraph].text, .extents = nodes[paragraph].extents});
    nodes[paragraph].children = {static_cast<int>(nodes.size()) - 1};
  }
  return nodes;
}

TEST(HiddenPageText, ChromiumKeepsTextThatAnotherBoxLiesOverAsOfUnverifiedVisibility) {
  const struct {
    bool withBox;
    bool underBoxUnverified;
  } cases[] = {{true, true}, {false, false}};
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.withBox ? "a box over the paragraph" : "the box moved away");
    BusPageApplication application(chromiumCoveredPage(expected.withBox), "Chromium", 0);
    desktop::AtspiDesktop desktop;
    desktop.inspect(application.element(coveredDocument));
    const auto level = walkedChildren(desktop, application.element(coveredDocument));
    ASSERT_EQ(level.size(), 5U);
    std::vector<desktop::Element> texts;
    for (const auto paragraph : {underBox, besideSidebar, free}) {
      const auto children = present(desktop.children(level[paragraph - 1], 0, 64));
      ASSERT_EQ(children.size(), 1U);
      texts.push_back(children[0]);
    }
    const int asked = application.pointQuestions();
    const auto infos = desktop.inspect(texts);
    EXPECT_EQ(application.pointQuestions(), asked) << "Chromium is asked no point";
    EXPECT_FALSE(infos[0].hidden);
    EXPECT_EQ(infos[0].visibilityUnverified, expected.underBoxUnverified);
    EXPECT_TRUE(infos[1].visibilityUnverified) << "the sidebar lies over the start of the paragraph";
    EXPECT_FALSE(infos[2].visibilityUnverified) << "nothing lies over the free paragraph";
  }
}

// A line whose box passes the box of its element by a point, as Gecko places lines in small type,
// is read whole: no character can hide in a point, and reading it at its corners costs questions.
TEST(HiddenPageText, GeckoReadsALineThatPassesTheBoxOfItsElementByAPointWhole) {
  std::vector<BusPageNode> nodes(2);
  nodes[0] = {.role = ATSPI_ROLE_DOCUMENT_WEB, .text = object, .extents = {0, 0, 800, 600}, .children = {1}};
  nodes[1] = {.role = ATSPI_ROLE_SECTION,
              .text = "one line of words",
              .attributes = {{"tag", "div"}},
              .extents = {0, 100, 400, 20},
              .lineHeight = 21};
  BusPageApplication application(nodes, "Gecko", 0);
  desktop::AtspiDesktop desktop;
  desktop.inspect(application.element(0));
  const auto level = walkedChildren(desktop, application.element(0));
  ASSERT_EQ(level.size(), 1U);
  const auto runs = present(desktop.children(level[0], 0, 64));
  ASSERT_EQ(runs.size(), 1U);
  const int asked = application.offsetQuestions();
  const auto texts = shownTexts(desktop, runs);
  ASSERT_EQ(texts.size(), 1U);
  EXPECT_EQ(present(texts[0]), "one line of words");
  EXPECT_EQ(application.offsetQuestions(), asked) << "read whole, not at its corners";
}

// Inline code inside emphasis in a paragraph, as Gecko gives it: the emphasis is a static node
// holding only the mark of the code, and a point on it answers the code drawn there.
enum NestedNode { nestedDocument, prose, emphasis, code };

std::vector<BusPageNode> nestedPage() {
  std::vector<BusPageNode> nodes(4);
  nodes[nestedDocument] = {
      .role = ATSPI_ROLE_DOCUMENT_WEB, .text = object, .extents = {0, 0, 800, 600}, .children = {prose}};
  nodes[prose] = {.role = ATSPI_ROLE_PARAGRAPH,
                  .text = std::string("Prose ") + object + " after",
                  .attributes = {{"tag", "p"}},
                  .extents = {0, 100, 400, 20},
                  .children = {emphasis}};
  nodes[emphasis] = {.role = ATSPI_ROLE_STATIC,
                     .text = object,
                     .attributes = {{"tag", "em"}},
                     .extents = {60, 100, 40, 20},
                     .children = {code}};
  nodes[code] = {
      .role = ATSPI_ROLE_STATIC, .text = "NAME", .attributes = {{"tag", "code"}}, .extents = {60, 100, 40, 20}};
  return nodes;
}

TEST(HiddenPageText, GeckoShowsTheTextOfANodeThatHoldsItWhereAPointOnItsHolderAnswersIt) {
  BusPageApplication application(nestedPage(), "Gecko", 0);
  desktop::AtspiDesktop desktop;
  desktop.inspect(application.element(nestedDocument));
  const auto paragraphs = walkedChildren(desktop, application.element(nestedDocument));
  ASSERT_EQ(paragraphs.size(), 1U);
  const auto pieces = walkedChildren(desktop, paragraphs[0]);
  ASSERT_EQ(pieces.size(), 3U) << "a run, the emphasis, a run";
  EXPECT_FALSE(desktop.inspect(pieces[1]).hidden) << "the code drawn on the emphasis is no cover of it";
  const auto codes = present(desktop.children(pieces[1], 0, 64));
  ASSERT_EQ(codes.size(), 1U);
  const auto texts = shownTexts(desktop, codes);
  ASSERT_EQ(texts.size(), 1U);
  EXPECT_EQ(present(texts[0]), "NAME");
}

}  // namespace
}  // namespace tessaryn::testing
