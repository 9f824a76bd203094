// "capture" of a window with a panel that lists more children than a read could ever use, honestly
// or without end: the recorder does not decode the list, its resident peak stays within the 64 MiB
// that a read may grow by, and the capture says that it was limited. Decoding the list whole took
// the recorder from 10 MiB to 111 MiB for 200 000 children, and to 218 MiB for 500 000 references.

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "capture_parent.hpp"
#include "support/desktop/front_bus_application.hpp"
#include "support/present.hpp"
#include "support/process_memory.hpp"

namespace tessaryn::testing {
namespace {

constexpr const char* title = "LongChildList";
constexpr const char* steadyText = "The release notes were filed and the next step was agreed.";
// What a read may grow the recorder's resident memory by.
constexpr double residentGrowthMiB = 64;

struct ChildList {
  const char* what;
  int children;
  int listedTimes;
};

// A window of a line of text and a panel of labels that lists them `listedTimes` over.
std::vector<BusPageNode> windowWithPanel(const ChildList& list) {
  std::vector<BusPageNode> nodes;
  nodes.push_back({.role = ATSPI_ROLE_APPLICATION, .name = "Panels", .children = {1}});
  nodes.push_back(
      {.role = ATSPI_ROLE_FRAME, .name = "Panels", .active = true, .extents = {0, 0, 800, 600}, .children = {2, 3}});
  nodes.push_back({.role = ATSPI_ROLE_LABEL, .text = steadyText, .extents = {10, 10, 700, 20}});
  nodes.push_back({.role = ATSPI_ROLE_PANEL, .extents = {0, 40, 800, 560}, .listedTimes = list.listedTimes});
  for (int child = 0; child < list.children; ++child) {
    nodes[3].children.push_back(static_cast<int>(nodes.size()));
    nodes.push_back({.role = ATSPI_ROLE_LABEL, .text = "Row", .extents = {10, 50, 100, 20}});
  }
  return nodes;
}

bool endsSample(const ActivityRecorderEvent& event) { return event.state != "ready" && event.state != "observation"; }

bool saysItWasLimited(const ActivityRecorderEvent& event) {
  const auto& observation = event.observation;
  if (!observation || observation->text.find(steadyText) == std::string::npos) return false;
  const auto& diagnostics = observation->captureDiagnostics;
  return observation->captureLimited == true && diagnostics &&
         std::ranges::find(diagnostics->reasons, ActivityCaptureGap::unreadableChildren) != diagnostics->reasons.end();
}

TEST(CaptureOfALongChildList, StaysWithinTheMemoryOfARead) {
  if (!systemAllocator) GTEST_SKIP() << "the sanitizer's allocator is no measure of the recorder's memory";
  const ChildList lists[] = {
      {"200 000 children listed honestly", 200000, 1},
      {"one child listed 500 000 times", 1, 500000},
  };
  for (const auto& list : lists) {
    SCOPED_TRACE(list.what);
    FrontBusApplication application(windowWithPanel(list), title);
    ASSERT_TRUE(application.ready()) << "the application did not come to the front";
    // Capture runs, with the desktop's connections made, before the application may be read.
    Parent parent;
    parent.send(startAllowing("org.example.Nothing"));
    ASSERT_TRUE(parent.untilState("excluded"));
    const double atRest = statusMiB(parent.pid(), "VmRSS");
    parent.send(startAllowing(application.identifier()));
    ASSERT_TRUE(parent.untilState("ready"));
    const auto ended = parent.until(endsSample);
    ASSERT_TRUE(ended) << "the first read never ended";
    const double peak = statusMiB(parent.pid(), "VmHWM");
    std::cout << list.what << ": the recorder rested at " << atRest << " MiB and peaked at " << peak << " MiB\n";
    EXPECT_LE(peak, atRest + residentGrowthMiB);
    EXPECT_TRUE(std::ranges::any_of(parent.seen(), saysItWasLimited)) << "the capture did not say it was limited";
    EXPECT_EQ(parent.finish(), 0);
  }
}

}  // namespace
}  // namespace tessaryn::testing
