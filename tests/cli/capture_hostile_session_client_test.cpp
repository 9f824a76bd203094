// "capture" while another client of the session bus sends the recorder a message of 96 MiB, as any
// program on the desktop may: the recorder refuses it unread, so its memory does not grow by it, and
// it goes on telling that accessibility is on and reading the window in front, from the first read
// that meets the message on.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdlib>
#include <iostream>
#include <string>

#include "capture_parent.hpp"
#include "support/desktop/front_bus_application.hpp"
#include "support/desktop/hostile_bus_client.hpp"
#include "support/present.hpp"
#include "support/process_memory.hpp"

namespace tessaryn::testing {
namespace {

constexpr const char* title = "HostileClient";
constexpr std::size_t hostileBytes = std::size_t{96} << 20;
// Reads after the message is sent, of a label that changes this often: the first of them meets it.
constexpr int readsAfter = 3;
constexpr int changesPerSecond = 2;

bool holdsTheLine(const ActivityRecorderEvent& event) {
  return event.observation && event.observation->text.find(TwoLabelWindow::steadyText) != std::string::npos;
}

bool observesAChange(const ActivityRecorderEvent& event) {
  return event.observation && holdsTheLine(event) && event.observation->text.find("Change ") != std::string::npos;
}

TEST(CaptureBesideAHostileSessionClient, RefusesItsMessageUnreadAndGoesOnReadingTheWindow) {
  FrontBusApplication application(TwoLabelWindow::nodes(), title);
  ASSERT_TRUE(application.ready()) << "the application did not come to the front";
  Parent parent;
  parent.send(startAllowing(application.identifier()));
  ASSERT_TRUE(parent.until(holdsTheLine)) << "the window was never read";
  const double atRest = residentMiB(parent.pid());

  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  ASSERT_NE(address, nullptr);
  HostileBusClient hostile(address);
  const auto targets = hostile.connectionsOf(parent.pid());
  ASSERT_FALSE(targets.empty()) << "the recorder holds no connection to the session bus";
  ResidentWatch watch(parent.pid());
  for (const auto& target : targets) ASSERT_TRUE(hostile.send(target, hostileBytes));
  // The label changes from now on, and each change is read.
  application.bus().startFlood(TwoLabelWindow::changing, changesPerSecond);
  const std::size_t seenBefore = parent.seen().size();
  for (int read = 0; read < readsAfter; ++read) {
    ASSERT_TRUE(parent.until(observesAChange)) << "read " << read << " after the message never came";
  }
  application.bus().endFlood();
  for (std::size_t at = seenBefore; at < parent.seen().size(); ++at) {
    EXPECT_NE(parent.seen()[at].state, "permissionRequired") << "the message passed for accessibility switched off";
  }
  const double highest = watch.stopped();
  std::cout << "the recorder rested at " << atRest << " MiB and went up to " << highest << " MiB\n";
  if (systemAllocator) {
    EXPECT_LT(highest, atRest + 32);
  }
  EXPECT_EQ(parent.finish(), 0);
}

}  // namespace
}  // namespace tessaryn::testing
