// An application that answers a text with more than a read could ever keep: the desktop takes none
// of the answer, which is dropped unread, and the questions after it are answered on the same
// connection. A text as long as a read keeps is read whole as before.

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "support/desktop/bus_page_application.hpp"
#include "support/present.hpp"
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

}  // namespace
}  // namespace tessaryn::testing
