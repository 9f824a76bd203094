// "capture" of an application that hangs in the middle of a read: the read ends by its budget of
// 12 s, calls in flight included, and a "stop" sent during it is answered at once.

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture_parent.hpp"
#include "support/desktop/front_bus_application.hpp"
#include "support/present.hpp"

namespace tessaryn::testing {
namespace {

constexpr const char* title = "HangingPanels";
constexpr int nestedPanels = 40;
constexpr int hangingPanel = 30;
// How late an application that is slow, not hung, answers each batch of questions.
constexpr double lateAnswerSeconds = 0.4;
// The read's budget, and what the checks that close a read may add to it; a wide margin for a busy
// machine on top, still well short of the 15 s that a read took when each call in flight could
// outlast the budget by its own second.
constexpr double readBudgetSeconds = 12;
constexpr double closingSeconds = 1;
constexpr double machineMarginSeconds = 1;
// A "stop" is answered within a second, whatever the read waits for; the margin is for a busy
// machine, still far short of the 13 s a stop once waited.
constexpr double stopAnswerSeconds = 1;
constexpr double stopMarginSeconds = 1.5;

// A window of panels nested deep, each holding a label and the next panel, so that a walk of it
// asks one level after another. One panel deep inside hangs the application when it is asked about.
std::vector<BusPageNode> nestedPanelsWindow() {
  std::vector<BusPageNode> nodes;
  nodes.push_back({.role = ATSPI_ROLE_APPLICATION, .name = "Panels", .children = {1}});
  nodes.push_back({.role = ATSPI_ROLE_FRAME, .name = "Panels", .active = true, .extents = {0, 0, 800, 600}});
  int parent = 1;
  for (int panel = 0; panel < nestedPanels; ++panel) {
    const int label = static_cast<int>(nodes.size());
    nodes.push_back({.role = ATSPI_ROLE_LABEL, .text = "Panel " + std::to_string(panel), .extents = {10, 10, 300, 20}});
    const int next = label + 1;
    nodes.push_back({.role = ATSPI_ROLE_PANEL, .extents = {0, 0, 800, 600}, .hangsWhenAsked = panel == hangingPanel});
    nodes[static_cast<std::size_t>(parent)].children = {label, next};
    parent = next;
  }
  return nodes;
}

class CaptureOfAHungApplication : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(application_.ready()) << "the application did not come to the front"; }

  FrontBusApplication application_{nestedPanelsWindow(), title};
};

// An application that answers every batch late keeps the walk going to its budget, each batch in
// flight at the end included.
TEST_F(CaptureOfAHungApplication, AReadOfALateApplicationEndsByItsBudget) {
  application_.bus().setAnswerDelay(lateAnswerSeconds);
  Parent parent;
  const double started = monotonicSeconds();
  parent.send(startAllowing(application_.identifier()));
  // The first read is the one the application hangs in; its end is the first state after "ready".
  const auto ended = parent.until([](const ActivityRecorderEvent& event) { return event.state != "ready"; });
  const double seconds = monotonicSeconds() - started;
  ASSERT_TRUE(ended);
  ASSERT_NE(present(ended).state, "excluded") << "the application was never read";
  EXPECT_LE(seconds, readBudgetSeconds + closingSeconds + machineMarginSeconds);
  EXPECT_EQ(parent.finish(), 0);
}

TEST_F(CaptureOfAHungApplication, AStopDuringTheReadIsAnsweredAtOnce) {
  Parent parent;
  parent.send(startAllowing(application_.identifier()));
  ASSERT_TRUE(parent.untilState("ready"));
  ASSERT_TRUE(waitUntil([&] { return application_.bus().hasHung(); })) << "the read never hung";
  // Well inside the read, waiting on the hung application.
  parent.until([](const ActivityRecorderEvent&) { return false; }, 3);
  const double sent = monotonicSeconds();
  parent.send(stop);
  const auto paused = parent.untilState("paused");
  const double seconds = monotonicSeconds() - sent;
  ASSERT_TRUE(paused);
  EXPECT_LE(seconds, stopAnswerSeconds + stopMarginSeconds);
  EXPECT_EQ(parent.finish(), 0);
}

}  // namespace
}  // namespace tessaryn::testing
