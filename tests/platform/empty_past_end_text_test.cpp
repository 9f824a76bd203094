// An application whose labels answer the empty text to any range that ends past their length, as
// LibreOffice's status bar does: the desktop reads each label to its count of characters. A label
// that counts characters and answers none to any range is handed on as unreadable, never as empty.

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

using Answers = BusPageNode::TextAnswers;

// Labels of a status bar, as an office suite shows them.
const std::vector<std::string> statusLabels = {"Page 1 of 7", "117 words, 702 characters", "Table1:A25", "100%"};

struct Labels {
  std::vector<BusPageNode> nodes;
  std::vector<desktop::Rect> areas;
  std::vector<std::optional<desktop::Rect>> frames;
};

// A window of one label for each text, each answering as `answers` says.
Labels labelsOf(const std::vector<std::string>& texts, Answers answers) {
  Labels labels;
  labels.nodes.resize(texts.size() + 1);
  labels.nodes[0] = {.role = ATSPI_ROLE_FRAME, .extents = {0, 0, 800, 600}};
  for (std::size_t index = 0; index < texts.size(); ++index) {
    const auto top = static_cast<std::int32_t>(10 + 30 * index);
    labels.nodes[index + 1] = {
        .role = ATSPI_ROLE_LABEL, .text = texts[index], .extents = {10, top, 400, 20}, .textAnswers = answers};
    labels.nodes[0].children.push_back(static_cast<int>(index + 1));
    labels.areas.push_back({0, 0, 800, 600});
    labels.frames.emplace_back();
  }
  return labels;
}

std::vector<desktop::Element> labelElements(const BusPageApplication& application, std::size_t count) {
  std::vector<desktop::Element> elements;
  elements.reserve(count);
  for (std::size_t index = 0; index < count; ++index)
    elements.push_back(application.element(static_cast<int>(index + 1)));
  return elements;
}

TEST(EmptyPastEndText, ALabelThatAnswersNothingPastItsLengthIsReadToItsCount) {
  const auto labels = labelsOf(statusLabels, Answers::emptyPastEnd);
  const BusPageApplication application(labels.nodes, "GTK", 0);
  desktop::AtspiDesktop desktop;
  const auto elements = labelElements(application, statusLabels.size());

  const auto visible = desktop.visibleTexts(elements, labels.areas, labels.frames, INT64_MAX);
  const auto values = desktop.strings(elements, desktop::StringAttribute::value);
  ASSERT_EQ(visible.size(), statusLabels.size());
  ASSERT_EQ(values.size(), statusLabels.size());
  for (std::size_t index = 0; index < statusLabels.size(); ++index) {
    const auto& text = statusLabels[index];
    SCOPED_TRACE(text);
    const desktop::VisibleText whole{{0, static_cast<int>(utf16Length(text))}, text};
    EXPECT_EQ(visible[index], whole);
    EXPECT_EQ(values[index], text);
  }
}

// Each label on its own: a label of no text stays without visible text, and one that counts
// characters but answers none is unreadable over its whole length.
TEST(EmptyPastEndText, ALabelThatCountsCharactersButAnswersNoneIsUnreadable) {
  struct Case {
    const char* name;
    std::string text;
    Answers answers;
    std::optional<desktop::VisibleText> visible;
  };
  const std::vector<Case> cases{
      {"an empty label", "", Answers::asked, std::nullopt},
      {"an empty label that answers nothing past its end", "", Answers::emptyPastEnd, std::nullopt},
      {"a label that answers nothing", "Page 1 of 7", Answers::none,
       desktop::VisibleText{.range = {0, 11}, .text = std::nullopt, .unreadable = true}},
  };
  for (const auto& [name, text, answers, expected] : cases) {
    SCOPED_TRACE(name);
    const auto labels = labelsOf({text}, answers);
    const BusPageApplication application(labels.nodes, "GTK", 0);
    desktop::AtspiDesktop desktop;
    const auto elements = labelElements(application, 1);
    const auto visible = desktop.visibleTexts(elements, labels.areas, labels.frames, INT64_MAX);
    ASSERT_EQ(visible.size(), 1U);
    EXPECT_EQ(visible[0], expected);
  }
}

}  // namespace
}  // namespace tessaryn::testing
