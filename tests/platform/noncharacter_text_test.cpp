// An application whose labels hold noncharacters, which are valid UTF-8 that a toolkit sends and
// the bus passes on but that the desktop's bus library refuses to read: the desktop keeps each
// label's text, with U+FFFD in place of each noncharacter, one code point for one.

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/desktop/bus_page_application.hpp"
#include "support/present.hpp"
#include "tessaryn/foundation/text/utf16.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {
namespace {

constexpr const char* replacement = "\xEF\xBF\xBD";

struct NoncharacterCase {
  const char* name;
  std::string text;  ///< What the application holds.
  std::string kept;  ///< What the desktop hands on.
};

const std::vector<NoncharacterCase>& cases() {
  static const std::vector<NoncharacterCase> all{
      {"U+FFFF", "Price \xEF\xBF\xBF list", std::string("Price ") + replacement + " list"},
      {"U+FFFE at the start", "\xEF\xBF\xBEOpening", std::string(replacement) + "Opening"},
      {"U+FDD0 at the end", "Closing\xEF\xB7\x90", std::string("Closing") + replacement},
      {"U+10FFFF and U+1FFFF", "a\xF4\x8F\xBF\xBF b \xF0\x9F\xBF\xBF c",
       std::string("a") + replacement + " b " + replacement + " c"},
      {"U+FEFF, a bidi mark and a joiner pass", "x\xEF\xBB\xBFy\xE2\x80\x8Fz\xE2\x80\x8Dw",
       "x\xEF\xBB\xBFy\xE2\x80\x8Fz\xE2\x80\x8Dw"},
  };
  return all;
}

std::vector<BusPageNode> labels() {
  std::vector<BusPageNode> nodes(cases().size() + 1);
  nodes[0] = {.role = ATSPI_ROLE_FRAME, .extents = {0, 0, 800, 600}};
  for (std::size_t index = 0; index < cases().size(); ++index) {
    const auto top = static_cast<std::int32_t>(10 + 30 * index);
    nodes[index + 1] = {.role = ATSPI_ROLE_LABEL, .text = cases()[index].text, .extents = {10, top, 400, 20}};
    nodes[0].children.push_back(static_cast<int>(index + 1));
  }
  return nodes;
}

TEST(NoncharacterText, ALabelKeepsItsTextWithTheNoncharacterReplaced) {
  const BusPageApplication application(labels(), "GTK", 0);
  desktop::AtspiDesktop desktop;
  std::vector<desktop::Element> elements;
  std::vector<desktop::Rect> areas;
  std::vector<std::optional<desktop::Rect>> frames;
  for (std::size_t index = 0; index < cases().size(); ++index) {
    elements.push_back(application.element(static_cast<int>(index + 1)));
    areas.push_back({0, 0, 800, 600});
    frames.emplace_back();
  }
  const auto visible = desktop.visibleTexts(elements, areas, frames, INT64_MAX);
  for (std::size_t index = 0; index < cases().size(); ++index) {
    const auto& [name, text, kept] = cases()[index];
    SCOPED_TRACE(name);
    EXPECT_EQ(desktop.string(elements[index], desktop::StringAttribute::value), kept);
    const desktop::VisibleText whole{{0, static_cast<int>(utf16Length(kept))}, kept};
    EXPECT_EQ(visible[index], whole);
  }
}

std::string repeated(std::string_view piece, int times) {
  std::string text;
  for (int count = 0; count < times; ++count) text += piece;
  return text;
}

// A label of many noncharacters keeps its text too; one of so many that reading it again in pieces
// would take more questions than a text is worth is not dropped but handed on as unreadable, its
// visible part known, which the reader counts as omitted. The calls are given time enough that it is
// the count of questions that gives the long label up, not the clock: under a sanitizer on a busy
// machine, a read that ran out of time leaves the application still answering its last questions
// when the short label is asked again.
TEST(NoncharacterText, ALabelOfManyIsKeptAndOneOfTooManyIsSaidUnread) {
  constexpr int many = 300;
  constexpr int tooMany = 20000;
  // Each character is 10 points wide: the labels are as wide as their texts, and all in view.
  constexpr std::int32_t wide = 20 * tooMany + 20;
  const std::string noncharacter = "\xEF\xBF\xBF";
  std::vector<BusPageNode> nodes(3);
  nodes[0] = {.role = ATSPI_ROLE_FRAME, .extents = {0, 0, wide, 600}, .children = {1, 2}};
  nodes[1] = {.role = ATSPI_ROLE_LABEL, .text = repeated("a" + noncharacter, many), .extents = {0, 10, wide, 20}};
  nodes[2] = {.role = ATSPI_ROLE_LABEL, .text = repeated("b" + noncharacter, tooMany), .extents = {0, 40, wide, 20}};
  const BusPageApplication application(nodes, "GTK", 0);
  auto options = desktop::AtspiDesktop::defaultOptions();
  options.callSeconds = 30;
  desktop::AtspiDesktop desktop(options);
  const std::vector<desktop::Element> elements{application.element(1), application.element(2)};
  const std::vector<desktop::Rect> areas(2, {0, 0, wide, 600});
  const std::vector<std::optional<desktop::Rect>> frames(2);
  const auto visible = desktop.visibleTexts(elements, areas, frames, INT64_MAX);
  ASSERT_EQ(visible.size(), 2U);

  const std::string kept = repeated(std::string("a") + replacement, many);
  const auto& whole = present(visible[0]);
  EXPECT_EQ(whole.range, (desktop::TextRange{0, 2 * many}));
  EXPECT_TRUE(whole.text == kept) << "the label of many noncharacters is not kept";
  EXPECT_TRUE(desktop.string(elements[0], desktop::StringAttribute::value) == kept);

  const auto& unread = present(visible[1]);
  EXPECT_EQ(unread.range, (desktop::TextRange{0, 2 * tooMany}));
  EXPECT_FALSE(unread.text.has_value());
  EXPECT_TRUE(unread.unreadable);
}

// An application that answers each question two milliseconds late: reading two labels of hundreds
// of noncharacters again in pieces outlasts the batch's time, and the questions about the texts
// after them go unanswered. A text asked about but not got is handed on as unreadable, never as
// absent, which would say that it shows nothing; one answered in time keeps its text.
TEST(NoncharacterText, ATextWhoseAnswerCameTooLateIsSaidUnreadNeverAbsent) {
  constexpr int many = 300;
  const std::string noncharacter = "\xEF\xBF\xBF";
  std::vector<BusPageNode> nodes(4);
  nodes[0] = {.role = ATSPI_ROLE_FRAME, .extents = {0, 0, 800, 600}, .children = {1, 2, 3}};
  nodes[1] = {.role = ATSPI_ROLE_LABEL, .text = repeated(noncharacter, many), .extents = {10, 10, 780, 20}};
  nodes[2] = {.role = ATSPI_ROLE_LABEL, .text = repeated(noncharacter, many), .extents = {10, 40, 780, 20}};
  nodes[3] = {.role = ATSPI_ROLE_LABEL, .text = "A plain label", .extents = {10, 70, 780, 20}};
  BusPageApplication application(nodes, "GTK", 0);
  desktop::AtspiDesktop desktop;
  const std::vector<desktop::Element> elements{application.element(1), application.element(2), application.element(3)};
  // Looked at first, as a read looks at a text before it asks what shows of it.
  desktop.inspect(elements);
  application.setDelayPerQuestion(0.002);
  const std::vector<desktop::Rect> areas(3, {0, 0, 800, 600});
  const std::vector<std::optional<desktop::Rect>> frames(3);
  const auto visible = desktop.visibleTexts(elements, areas, frames, INT64_MAX);
  ASSERT_EQ(visible.size(), 3U);
  int unread = 0;
  for (std::size_t index = 0; index < visible.size(); ++index) {
    SCOPED_TRACE(index);
    const auto& each = present(visible[index]);
    EXPECT_NE(each.text.has_value(), each.unreadable);
    if (each.unreadable) ++unread;
  }
  EXPECT_GE(unread, 1) << "every text was read in time: the application did not answer late enough";
}

}  // namespace
}  // namespace tessaryn::testing
