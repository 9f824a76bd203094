// "capture" of a label that holds a noncharacter: the observation on the wire keeps the label, with
// U+FFFD in the noncharacter's place.

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "capture_parent.hpp"
#include "support/desktop/front_bus_application.hpp"
#include "support/present.hpp"

namespace tessaryn::testing {
namespace {

constexpr const char* title = "NoncharacterLabels";

bool holdsBlock(const ActivityRecorderEvent& event, const std::string& text) {
  if (!event.observation || !event.observation->textEvidence) return false;
  for (const auto& block : event.observation->textEvidence->blocks) {
    if (block.text == text) return true;
  }
  return false;
}

TEST(CaptureOfANoncharacter, KeepsTheLabelWithTheReplacementCharacter) {
  auto nodes = TwoLabelWindow::nodes();
  nodes[TwoLabelWindow::changing].text = "Price \xEF\xBF\xBF list";
  FrontBusApplication application(std::move(nodes), title);
  ASSERT_TRUE(application.ready()) << "the application did not come to the front";
  Parent parent;
  parent.send(startAllowing(application.identifier()));
  const auto event = parent.until([](const auto& seen) { return holdsBlock(seen, TwoLabelWindow::steadyText); });
  ASSERT_TRUE(event) << "no observation of the window";
  EXPECT_TRUE(holdsBlock(present(event), "Price \xEF\xBF\xBD list"));
  EXPECT_EQ(parent.finish(), 0);
}

std::string repeated(const std::string& piece, int times) {
  std::string text;
  for (int count = 0; count < times; ++count) text += piece;
  return text;
}

// A label of hundreds of noncharacters is kept whole; one of so many that it is not read is never
// dropped in silence: the observation counts its characters as omitted, for a text that could not be
// read.
TEST(CaptureOfANoncharacter, KeepsALabelOfManyAndSaysAnUnreadOneIsMissing) {
  constexpr int many = 300;
  constexpr int tooMany = 20000;
  // Each character is 10 points wide: the window and its labels are as wide as the longest text.
  constexpr std::int32_t wide = 20 * tooMany + 20;
  const std::string noncharacter = "\xEF\xBF\xBF";
  auto nodes = TwoLabelWindow::nodes();
  nodes[1].extents = {0, 0, wide, 600};
  nodes[TwoLabelWindow::changing].text = repeated("a" + noncharacter, many);
  nodes[TwoLabelWindow::changing].extents = {0, 10, wide, 20};
  nodes.push_back(
      {.role = ATSPI_ROLE_LABEL, .text = repeated("b" + noncharacter, tooMany), .extents = {0, 70, wide, 20}});
  nodes[1].children.push_back(static_cast<int>(nodes.size() - 1));
  FrontBusApplication application(std::move(nodes), title);
  ASSERT_TRUE(application.ready()) << "the application did not come to the front";
  Parent parent;
  parent.send(startAllowing(application.identifier()));
  const auto event = parent.until([](const auto& seen) { return holdsBlock(seen, TwoLabelWindow::steadyText); });
  ASSERT_TRUE(event) << "no observation of the window";
  EXPECT_TRUE(holdsBlock(present(event), repeated("a\xEF\xBF\xBD", many)));
  const auto& observation = present(present(event).observation);
  EXPECT_TRUE(observation.captureLimited.value_or(false));
  EXPECT_EQ(observation.text.find("b\xEF\xBF"), std::string::npos);
  const auto& diagnostics = present(observation.captureDiagnostics);
  EXPECT_EQ(diagnostics.knownOmittedCharacters, 2 * tooMany);
  EXPECT_NE(std::ranges::find(diagnostics.reasons, ActivityCaptureGap::textReadFailure), diagnostics.reasons.end());
  EXPECT_EQ(parent.finish(), 0);
}

}  // namespace
}  // namespace tessaryn::testing
