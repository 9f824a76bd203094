// An application whose labels hold noncharacters, which are valid UTF-8 that a toolkit sends and
// the bus passes on but that the desktop's bus library refuses to read: the desktop keeps each
// label's text, with U+FFFD in place of each noncharacter, one code point for one.

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/desktop/bus_page_application.hpp"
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

}  // namespace
}  // namespace tessaryn::testing
