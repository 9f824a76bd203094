// An application that answers a text with more than a read could ever keep: the desktop takes none
// of the answer, which is dropped unread, and the questions after it are answered on the same
// connection. A text as long as a read keeps is read whole as before, and so is one whose UTF-8 is
// longer than any message taken: it is asked in pieces.

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/desktop/bus_page_application.hpp"
#include "support/present.hpp"
#include "support/process_memory.hpp"
#include "tessaryn/foundation/text/utf16.hpp"
#include "tessaryn/platform/desktop/linux/atspi/calls.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {
namespace {

constexpr const char* lineText = "The release notes were filed.";
constexpr int line = 1;
constexpr int longest = 2;
constexpr int oversized = 3;

// A window of a line, a text as long as a read keeps, and a text that claims 10 characters and
// answers 40 MiB for any range asked.
std::vector<BusPageNode> window() {
  std::vector<BusPageNode> nodes(4);
  nodes[0] = {.role = ATSPI_ROLE_FRAME, .extents = {0, 0, 800, 600}, .children = {line, longest, oversized}};
  nodes[line] = {.role = ATSPI_ROLE_LABEL, .text = lineText, .extents = {10, 10, 400, 20}};
  nodes[longest] = {.role = ATSPI_ROLE_LABEL,
                    .text = std::string(desktop::atspi::longestTextRead, 'l'),
                    .extents = {10, 40, 400, 20}};
  nodes[oversized] = {.role = ATSPI_ROLE_LABEL,
                      .text = std::string(std::size_t{40} * 1024 * 1024, 'o'),
                      .extents = {10, 70, 400, 20},
                      .textAnswers = BusPageNode::TextAnswers::whole,
                      .characterCount = 10};
  return nodes;
}

TEST(OversizedAnswer, IsDroppedAndTheApplicationIsReadOn) {
  const BusPageApplication application(window(), "GTK", 0);
  desktop::AtspiDesktop desktop;
  using desktop::StringAttribute;

  EXPECT_EQ(desktop.string(application.element(oversized), StringAttribute::value), std::nullopt);
  EXPECT_EQ(desktop.string(application.element(line), StringAttribute::value), lineText);
  const auto whole = desktop.string(application.element(longest), StringAttribute::value);
  EXPECT_EQ(present(whole).size(), std::size_t{desktop::atspi::longestTextRead});
}

// A text of 6 Mi characters of three bytes each: 18 MiB of UTF-8, more than any one message the
// desktop takes, but as many code points as a read may take. Each end is marked, to tell that the
// pieces are joined whole and in order.
std::string longMultibyteText() {
  constexpr std::size_t characters = std::size_t{6} << 20;
  std::string text = "<";
  text.reserve(characters * 3 + 2);
  for (std::size_t at = 0; at < characters; ++at) text += "\u8a9e";
  return text + ">";
}

TEST(OversizedAnswer, ATextLongerInUtf8ThanAMessageIsAskedInPiecesAndReadWhole) {
  // The sanitizer's allocator keeps what was freed in quarantine, and grows the process past the
  // memory guard while the pieces are copied out, so the text is left unread there.
  if (!systemAllocator) GTEST_SKIP() << "the sanitizer's allocator outgrows the read's memory guard";
  std::vector<BusPageNode> nodes(3);
  nodes[0] = {.role = ATSPI_ROLE_FRAME, .extents = {0, 0, 64000000, 600}, .children = {1, 2}};
  // The label is as wide as its characters, 10 points each, and shows whole in an area as wide.
  nodes[1] = {.role = ATSPI_ROLE_LABEL, .text = longMultibyteText(), .extents = {10, 10, 63000000, 20}};
  nodes[2] = {.role = ATSPI_ROLE_LABEL, .text = lineText, .extents = {10, 40, 400, 20}};
  const std::string expected = nodes[1].text;
  const BusPageApplication application(std::move(nodes), "GTK", 0);
  desktop::AtspiDesktop desktop;
  const std::vector<desktop::Element> labels{application.element(1), application.element(2)};
  const std::vector<desktop::Rect> areas(2, desktop::Rect{0, 0, 64000000, 600});
  const std::vector<std::optional<desktop::Rect>> frames(2);

  const auto visible = desktop.visibleTexts(labels, areas, frames, INT64_MAX);
  ASSERT_EQ(visible.size(), 2U);
  const auto& text = present(visible[0]);
  EXPECT_FALSE(text.unreadable);
  EXPECT_EQ(text.range.length, static_cast<int>(utf16Length(expected)));
  EXPECT_TRUE(text.text == expected) << "the text came as " << (text.text ? text.text->size() : 0) << " bytes";
  EXPECT_EQ(present(visible[1]).text, lineText);
  const auto whole = desktop.stringForRange(labels[0], {0, static_cast<int>(utf16Length(expected))});
  EXPECT_TRUE(whole == expected) << "the range came as " << (whole ? whole->size() : 0) << " bytes";
  // A range that spans two pieces.
  constexpr int piece = desktop::atspi::longestTextRead / 4;
  EXPECT_EQ(desktop.stringForRange(labels[0], {piece - 1, 3}), "\u8a9e\u8a9e\u8a9e");
}

}  // namespace
}  // namespace tessaryn::testing
