// "capture" of a window that holds 20 MB of text: once the read is over, the recorder's resident
// memory is back near where it was.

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

constexpr const char* title = "LargeWindow";
constexpr int labels = 20000;
constexpr std::size_t labelBytes = 1000;
// The recorder rests at about 12 MiB, and the read takes some 50 MiB more, of which the allocator
// keeps 18 MiB or a little more between reads, as its heap lies.
constexpr double residentAfterReadMiB = 32;

std::vector<BusPageNode> largeWindow() {
  std::vector<BusPageNode> nodes;
  nodes.push_back({.role = ATSPI_ROLE_APPLICATION, .name = "Large", .children = {1}});
  nodes.push_back({.role = ATSPI_ROLE_FRAME, .name = "Large", .active = true, .extents = {0, 0, 800, 600}});
  const std::string filler(labelBytes, 'x');
  for (int label = 0; label < labels; ++label) {
    nodes[1].children.push_back(static_cast<int>(nodes.size()));
    nodes.push_back({.role = ATSPI_ROLE_LABEL,
                     .text = "Row " + std::to_string(label) + " " + filler,
                     .extents = {10, 10, 790, 20}});
  }
  return nodes;
}

bool endsSample(const ActivityRecorderEvent& event) { return event.state != "ready" && event.state != "observation"; }

bool holdsText(const ActivityRecorderEvent& event) { return event.observation && !event.observation->text.empty(); }

TEST(CaptureOfALargeWindow, GivesBackTheMemoryOfTheRead) {
  if (!systemAllocator) GTEST_SKIP() << "the sanitizer's allocator keeps freed memory";
  FrontBusApplication application(largeWindow(), title);
  ASSERT_TRUE(application.ready()) << "the application did not come to the front";
  Parent parent;
  parent.send(startAllowing(application.identifier()));
  // The parts of the observation come first; the state that ends the first sample is told once
  // its memory went back.
  const auto sampled = parent.until(endsSample);
  ASSERT_TRUE(sampled);
  ASSERT_EQ(present(sampled).state, "capturing") << "the window was never read";
  ASSERT_TRUE(std::ranges::any_of(parent.seen(), holdsText)) << "nothing of the window was captured";
  const double resident = residentMiB(parent.pid());
  EXPECT_LE(resident, residentAfterReadMiB);
  std::cout << "the recorder holds " << resident << " MiB after the read\n";
  EXPECT_EQ(parent.finish(), 0);
}

}  // namespace
}  // namespace tessaryn::testing
