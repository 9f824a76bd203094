// "capture" of a label that holds a noncharacter: the observation on the wire keeps the label, with
// U+FFFD in the noncharacter's place.

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tessaryn::testing
