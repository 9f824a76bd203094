// A page application that answers its first questions with placeholders, as a browser does until
// its cache is filled: the desktop asks again and hands on the real answers, and still takes a
// placeholder that stays one for what it says. Its text pads the characters outside the Basic
// Multilingual Plane, and the desktop drops that padding.

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include <chrono>

#include "support/desktop/bus_page_application.hpp"
#include "support/desktop/visible_range.hpp"
#include "support/present.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {
namespace {

using desktop::Rect;
using desktop::Subrole;

constexpr const char* object = "\xEF\xBF\xBC";
constexpr const char* emoji = "\xF0\x9F\x98\x80";
constexpr const char* padding = "\xEF\xBB\xBF";

// How long the page answers with placeholders after its first question: longer than the few
// questions before the one under test take, shorter than the desktop waits for real answers.
constexpr double fillSeconds = 0.2;

enum Node { document, navigation, main, unplaced, link, paragraph, linkInParagraph, label };

// "Hello <link> and more 😀 after \uFEFFx e\u0301 中文": Gecko pads the emoji; the U+FEFF before
// "x" is the page's own.
std::string paragraphText() {
  return std::string("Hello ") + object + " and more " + emoji + padding + " after " + padding +
         "x e\xCC\x81 \xE4\xB8\xAD\xE6\x96\x87";
}

std::vector<BusPageNode> page() {
  std::vector<BusPageNode> nodes(8);
  nodes[document] = {.role = ATSPI_ROLE_DOCUMENT_WEB,
                     .text = std::string(object) + object + object,
                     .attributes = {{"tag", "body"}},
                     .extents = {0, 0, 800, 600},
                     .children = {navigation, main, unplaced}};
  nodes[navigation] = {.role = ATSPI_ROLE_SECTION,
                       .text = object,
                       .attributes = {{"tag", "nav"}, {"xml-roles", "navigation"}},
                       .extents = {0, 0, 800, 40},
                       .children = {link}};
  nodes[main] = {.role = ATSPI_ROLE_SECTION,
                 .text = object,
                 .attributes = {{"tag", "main"}, {"xml-roles", "main"}},
                 .extents = {0, 40, 800, 560},
                 .children = {paragraph}};
  nodes[unplaced] = {.role = ATSPI_ROLE_SECTION, .attributes = {{"tag", "div"}}, .neverPlaced = true};
  nodes[link] = {.role = ATSPI_ROLE_LINK, .text = "Home", .attributes = {{"tag", "a"}}, .extents = {0, 0, 40, 20}};
  nodes[paragraph] = {.role = ATSPI_ROLE_PARAGRAPH,
                      .text = paragraphText(),
                      .attributes = {{"tag", "p"}},
                      .extents = {0, 40, 400, 20},
                      .children = {linkInParagraph}};
  // Drawn where its mark stands in the paragraph's text, one character wide as every character here.
  nodes[linkInParagraph] = {
      .role = ATSPI_ROLE_LINK, .text = "words", .attributes = {{"tag", "a"}}, .extents = {60, 40, 10, 20}};
  // Outside any document: an application's own label, which is never asked twice.
  nodes[label] = {.role = ATSPI_ROLE_LABEL, .text = "Label", .neverPlaced = true};
  return nodes;
}

double secondsTaken(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(PagePlaceholders, TheFirstLookAtAPageLevelWaitsForRealAnswers) {
  BusPageApplication application(page(), "Gecko", fillSeconds);
  desktop::AtspiDesktop desktop;
  const auto level = present(desktop.children(application.element(document), 0, 64));
  ASSERT_EQ(level.size(), 3U);
  std::vector<desktop::ElementInfo> infos;
  const double seconds = secondsTaken([&] { infos = desktop.inspect(level); });

  EXPECT_EQ(infos[0].subrole, Subrole::landmarkNavigation) << "the landmark's attributes were not ready";
  EXPECT_EQ(infos[0].frame, (Rect{0, 0, 800, 40}));
  EXPECT_FALSE(infos[0].hidden);
  EXPECT_EQ(infos[1].subrole, Subrole::landmarkMain);
  EXPECT_EQ(infos[1].frame, (Rect{0, 40, 800, 560}));
  EXPECT_FALSE(infos[1].hidden);
  // A place that stays the placeholder is no place, and costs no more than the settling time.
  EXPECT_FALSE(infos[2].frame);
  EXPECT_GT(application.placeQuestions(unplaced), 1);
  EXPECT_LT(seconds, 0.9);

  // Once the page has answered, a second look asks once.
  const int asked = application.placeQuestions(navigation);
  EXPECT_EQ(desktop.inspect(level[0]).frame, (Rect{0, 0, 800, 40}));
  EXPECT_EQ(application.placeQuestions(navigation), asked + 1);
}

// Gecko never places an empty anchor: once its attributes are given, its placeholder is its answer.
TEST(PagePlaceholders, APlaceThatStaysThePlaceholderBesideGivenAttributesIsAskedOnce) {
  BusPageApplication application(page(), "Gecko", 0);
  desktop::AtspiDesktop desktop;
  const auto level = present(desktop.children(application.element(document), 0, 64));
  const auto infos = desktop.inspect(level);
  ASSERT_EQ(infos.size(), 3U);
  EXPECT_EQ(infos[0].frame, (Rect{0, 0, 800, 40}));
  EXPECT_FALSE(infos[2].frame);
  EXPECT_EQ(application.placeQuestions(unplaced), 1);
}

// A browser marks a page BUSY while it loads it; other nodes with that state are no page loading.
TEST(PagePlaceholders, ADocumentThatIsStillLoadingSaysSo) {
  auto nodes = page();
  nodes[document].states.push_back(ATSPI_STATE_BUSY);
  nodes[main].states.push_back(ATSPI_STATE_BUSY);
  BusPageApplication application(std::move(nodes), "Gecko", 0);
  desktop::AtspiDesktop desktop;
  EXPECT_TRUE(desktop.inspect(application.element(document)).loading);
  EXPECT_FALSE(desktop.inspect(application.element(main)).loading) << "a section is no page";

  BusPageApplication loaded(page(), "Gecko", 0);
  EXPECT_FALSE(desktop.inspect(loaded.element(document)).loading);
}

TEST(PagePlaceholders, TextRunsGetTheirPlaceOnTheFirstLook) {
  BusPageApplication application(page(), "Gecko", fillSeconds);
  desktop::AtspiDesktop desktop;
  desktop.children(application.element(document), 0, 64);
  desktop.children(application.element(main), 0, 64);
  const auto pieces = present(desktop.children(application.element(paragraph), 0, 64));
  ASSERT_EQ(pieces.size(), 3U) << "a run, the link, a run";
  const auto infos = desktop.inspect(pieces);
  // "Hello", without the space directly before the link's mark (see `placedRunEnd`).
  EXPECT_EQ(infos[0].frame, (Rect{0, 40, 50, 20}));
  EXPECT_FALSE(infos[0].hidden);
  EXPECT_TRUE(infos[1].frame);
  EXPECT_TRUE(infos[2].frame);
}

// A run is a part of its container's text: looking at the runs of a paragraph asks the paragraph's
// states once for all of them, and their visible texts are the parts that the runs were cut from,
// which the paragraph is not asked for again.
TEST(PagePlaceholders, TheRunsOfATextAskItsStatesOnceAndNeverItsTextAgain) {
  BusPageApplication application(page(), "Gecko", 0);
  desktop::AtspiDesktop desktop;
  desktop.children(application.element(document), 0, 64);
  desktop.children(application.element(main), 0, 64);
  const auto pieces = present(desktop.children(application.element(paragraph), 0, 64));
  ASSERT_EQ(pieces.size(), 3U) << "a run, the link, a run";
  const std::vector runs{pieces[0], pieces[2]};
  const int statesAsked = application.stateQuestions(paragraph);
  const int textsAsked = application.textQuestions(paragraph);

  const auto infos = desktop.inspect(runs);
  EXPECT_EQ(application.stateQuestions(paragraph), statesAsked + 1);
  ASSERT_TRUE(infos[0].frame && infos[1].frame);
  const std::vector areas(2, Rect{0, 0, 800, 600});
  const std::vector frames{infos[0].frame, infos[1].frame};
  const auto visible = desktop.visibleTexts(runs, areas, frames, INT64_MAX);

  EXPECT_EQ(application.textQuestions(paragraph), textsAsked);
  EXPECT_EQ(present(visible[0]).text, "Hello ");
  EXPECT_EQ(present(visible[1]).text,
            std::string(" and more ") + emoji + " after " + padding + "x e\xCC\x81 \xE4\xB8\xAD\xE6\x96\x87")
      << "the padding goes, the page's own U+FEFF stays";
}

// The look at a text's runs that follows the look at the text itself, as a walk looks a level at a
// time, takes the states the text has just answered.
TEST(PagePlaceholders, TheRunsOfATextJustLookedAtTakeItsStates) {
  BusPageApplication application(page(), "Gecko", 0);
  desktop::AtspiDesktop desktop;
  desktop.children(application.element(document), 0, 64);
  desktop.children(application.element(main), 0, 64);
  EXPECT_FALSE(desktop.inspect(application.element(paragraph)).hidden);
  const auto pieces = present(desktop.children(application.element(paragraph), 0, 64));
  ASSERT_EQ(pieces.size(), 3U) << "a run, the link, a run";
  const int statesAsked = application.stateQuestions(paragraph);

  const auto infos = desktop.inspect(std::vector{pieces[0], pieces[2]});
  EXPECT_EQ(application.stateQuestions(paragraph), statesAsked);
  EXPECT_FALSE(infos[0].hidden);
  EXPECT_FALSE(infos[1].hidden);
  EXPECT_EQ(infos[0].frame, (Rect{0, 40, 50, 20}));
}

TEST(PagePlaceholders, WhereARangeOfPageTextLiesIsAnsweredOnTheFirstQuestion) {
  BusPageApplication application(page(), "Gecko", fillSeconds);
  desktop::AtspiDesktop desktop;
  desktop.children(application.element(document), 0, 64);
  desktop.children(application.element(main), 0, 64);
  const auto pieces = present(desktop.children(application.element(paragraph), 0, 64));
  ASSERT_EQ(pieces.size(), 3U);
  EXPECT_EQ(desktop.boundsForRange(pieces[0], {1, 3}), (Rect{10, 40, 30, 20}));
}

TEST(PagePlaceholders, AnElementOutsideAPageIsAskedOnce) {
  BusPageApplication application(page(), "Gecko", 0);
  desktop::AtspiDesktop desktop;
  EXPECT_FALSE(desktop.inspect(application.element(label)).frame);
  EXPECT_EQ(application.placeQuestions(label), 1);
}

TEST(PaddedText, GeckoPaddingIsDroppedAndOffsetsCountTheTextKept) {
  BusPageApplication application(page(), "Gecko", 0);
  desktop::AtspiDesktop desktop;
  const auto whole = desktop.string(application.element(paragraph), desktop::StringAttribute::value);
  EXPECT_EQ(whole,
            std::string("Hello  and more ") + emoji + " after " + padding + "x e\xCC\x81 \xE4\xB8\xAD\xE6\x96\x87")
      << "the padding goes, the page's own U+FEFF stays";

  desktop.children(application.element(document), 0, 64);
  desktop.children(application.element(main), 0, 64);
  const auto pieces = present(desktop.children(application.element(paragraph), 0, 64));
  ASSERT_EQ(pieces.size(), 3U);
  const auto& after = pieces[2];
  const std::string afterText =
      std::string(" and more ") + emoji + " after " + padding + "x e\xCC\x81 \xE4\xB8\xAD\xE6\x96\x87";
  EXPECT_EQ(desktop.string(after, desktop::StringAttribute::value), afterText);
  // The emoji is two units at offset 10 of the run; what follows it starts at 12.
  EXPECT_EQ(desktop.stringForRange(after, {10, 2}), emoji);
  EXPECT_EQ(desktop.stringForRange(after, {12, 6}), " after");
  EXPECT_EQ(desktop.stringForRange(after, {0, 25}), afterText.substr(0, afterText.size() - 6));
  // The run starts at code point 7 of the paragraph, the emoji at 17 and its padding at 18.
  EXPECT_EQ(desktop.boundsForRange(after, {10, 2}), (Rect{170, 40, 20, 20}));
  EXPECT_EQ(desktop.boundsForRange(after, {12, 1}), (Rect{190, 40, 10, 20}));
  EXPECT_EQ(desktop.rangeForPosition(after, {175, 45}), (desktop::TextRange{10, 2}));
  EXPECT_EQ(desktop.rangeForPosition(after, {195, 45}), (desktop::TextRange{12, 1}));
  EXPECT_EQ(visibleRangeOf(desktop, after, {0, 0, 800, 600}), (desktop::TextRange{0, 27}));
}

TEST(VisibleTexts, ComeWithTheirTextAndDoNotAskAgainWhereTheyLie) {
  BusPageApplication application(page(), "Gecko", 0);
  desktop::AtspiDesktop desktop;
  desktop.children(application.element(document), 0, 64);
  desktop.children(application.element(main), 0, 64);
  const auto pieces = present(desktop.children(application.element(paragraph), 0, 64));
  ASSERT_EQ(pieces.size(), 3U);
  // The label never tells where it lies: only the frame given with it places it.
  const desktop::Element unplacedLabel = application.element(label);
  desktop.inspect(unplacedLabel);
  const int asked = application.placeQuestions(label);

  const std::vector<desktop::Element> elements{pieces[2], unplacedLabel};
  const std::vector<Rect> areas(elements.size(), Rect{0, 0, 800, 600});
  const std::vector<std::optional<Rect>> frames{std::nullopt, Rect{0, 0, 50, 20}};
  const auto visible = desktop.visibleTexts(elements, areas, frames, INT64_MAX);

  const std::string afterText =
      std::string(" and more ") + emoji + " after " + padding + "x e\xCC\x81 \xE4\xB8\xAD\xE6\x96\x87";
  EXPECT_EQ(visible[0], (desktop::VisibleText{{0, 27}, afterText})) << "the padding is out of the text and the range";
  EXPECT_EQ(visible[1], (desktop::VisibleText{{0, 5}, "Label"}));
  EXPECT_EQ(application.placeQuestions(label), asked);
  EXPECT_FALSE(desktop.visibleTexts(std::span(&unplacedLabel, 1), areas, {}, INT64_MAX).front())
      << "without a frame given, the label has no place";
}

TEST(VisibleTexts, ALabelWhoseEndCannotBeCheckedForAnEllipsisGivesNoText) {
  auto nodes = page();
  nodes[label].rangesUnanswered = true;
  BusPageApplication application(nodes, "Gecko", 0);
  desktop::AtspiDesktop desktop;
  const desktop::Element unplacedLabel = application.element(label);
  desktop.inspect(unplacedLabel);
  const Rect area{0, 0, 800, 600};
  const std::optional<Rect> frame = Rect{0, 0, 50, 20};
  const auto visible =
      desktop.visibleTexts(std::span(&unplacedLabel, 1), std::span(&area, 1), std::span(&frame, 1), INT64_MAX);
  EXPECT_EQ(visible.front(), (desktop::VisibleText{{0, 5}, std::nullopt}));
}

enum UnplacedNode { unplacedDocument, unplacedText, placedText, shownText };

// A Chromium page whose last line the bottom of the window cuts across two texts. Chromium has not
// laid the first of them out for assistive technology yet, and answers each of its characters with
// a box of no size for good; it places the second, and the text above them.
std::vector<BusPageNode> unplacedCharactersPage() {
  std::vector<BusPageNode> nodes(4);
  nodes[unplacedDocument] = {.role = ATSPI_ROLE_DOCUMENT_WEB,
                             .text = std::string(object) + object + object,
                             .extents = {0, 0, 800, 600},
                             .children = {unplacedText, placedText, shownText}};
  nodes[unplacedText] = {.role = ATSPI_ROLE_STATIC,
                         .text = "words not laid out",
                         .extents = {0, 590, 180, 20},
                         .onePlace = std::array<std::int32_t, 4>{0, 590, 0, 0}};
  nodes[placedText] = {.role = ATSPI_ROLE_STATIC, .text = "words laid out", .extents = {300, 590, 140, 20}};
  nodes[shownText] = {.role = ATSPI_ROLE_STATIC, .text = "words above", .extents = {0, 0, 110, 20}};
  return nodes;
}

// The characters of a text that the window cuts are asked again until the settling time has
// passed. Once the page has shown that it does not place them within that time, what else it
// answers in the same call with a box of no size is taken as it is: the texts read with it keep
// the time to be checked.
TEST(VisibleTexts, ATextWhoseCharactersStayUnplacedLeavesTheTextsReadWithItTheirText) {
  BusPageApplication application(unplacedCharactersPage(), "Chromium", 0);
  desktop::AtspiDesktop desktop;
  const auto elements = present(desktop.children(application.element(unplacedDocument), 0, 64));
  ASSERT_EQ(elements.size(), 3U);
  std::vector<std::optional<Rect>> frames;
  for (const auto& info : desktop.inspect(elements)) frames.push_back(info.frame);
  const std::vector areas(elements.size(), Rect{0, 0, 800, 600});
  const auto visible = desktop.visibleTexts(elements, areas, frames, INT64_MAX);

  EXPECT_FALSE(present(visible[0]).text) << "where the window cuts it is not known";
  EXPECT_EQ(present(visible[1]).text, "words laid out");
  EXPECT_EQ(present(visible[2]).text, "words above");
}

TEST(PaddedText, AnApplicationThatDoesNotPadKeepsEveryCharacter) {
  BusPageApplication application(page(), "Chromium", 0);
  desktop::AtspiDesktop desktop;
  const auto whole = desktop.string(application.element(paragraph), desktop::StringAttribute::value);
  EXPECT_EQ(whole, std::string("Hello  and more ") + emoji + padding + " after " + padding +
                       "x e\xCC\x81 \xE4\xB8\xAD\xE6\x96\x87");
}

}  // namespace
}  // namespace tessaryn::testing
