// "capture" of an application that floods the accessibility bus with the changes of one label: the
// recorder's captures stay right, and the label is captured as it stands after its last change.

#include <gtest/gtest.h>

#include <string>

#include "capture_parent.hpp"
#include "support/desktop/front_bus_application.hpp"
#include "support/present.hpp"

namespace tessaryn::testing {
namespace {

constexpr const char* title = "FloodLabels";
constexpr int eventsPerSecond = 10000;

// Whether the event is an observation whose blocks hold a block of exactly `text`.
bool observes(const ActivityRecorderEvent& event, const std::string& text) {
  if (!event.observation || !event.observation->textEvidence) return false;
  for (const auto& block : event.observation->textEvidence->blocks) {
    if (block.text == text) return true;
  }
  return false;
}

bool observesAChange(const ActivityRecorderEvent& event) {
  if (!event.observation || !event.observation->textEvidence) return false;
  for (const auto& block : event.observation->textEvidence->blocks) {
    if (block.text.starts_with("Change ")) return true;
  }
  return false;
}

TEST(CaptureDuringAFlood, CapturesTheLabelAsItStandsAfterTheLastChange) {
  FrontBusApplication application(TwoLabelWindow::nodes(), title);
  ASSERT_TRUE(application.ready()) << "the application did not come to the front";
  Parent parent;
  parent.send(startAllowing(application.identifier()));
  ASSERT_TRUE(parent.until([](const auto& event) { return observes(event, "No change yet"); }));

  application.bus().startFlood(TwoLabelWindow::changing, eventsPerSecond);
  const auto during = parent.until(observesAChange);
  ASSERT_TRUE(during) << "no capture during the flood";
  EXPECT_TRUE(observes(present(during), TwoLabelWindow::steadyText));

  const std::string last = application.bus().endFlood();
  const auto after = parent.until([&](const auto& event) { return observes(event, last); });
  ASSERT_TRUE(after) << "the label's last text, " << last << ", was never captured";
  EXPECT_TRUE(observes(present(after), TwoLabelWindow::steadyText));
  EXPECT_EQ(parent.finish(), 0);
}

}  // namespace
}  // namespace tessaryn::testing
