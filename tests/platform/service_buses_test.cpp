// The session bus and the system bus, which tell whether accessibility is on and what state the
// session is in, take no message longer than those answers could be. Any client of such a bus may
// send the desktop a message as long as the bus allows: it is refused unread, so the recorder's
// memory does not grow by it, and the desktop goes on answering. Here the private session of the
// tests stands for both buses; it has no logind, so the session reads as active.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "support/desktop/hostile_bus_client.hpp"
#include "support/present.hpp"
#include "tessaryn/foundation/os/resident_memory.hpp"
#include "tessaryn/platform/desktop/linux/atspi/connections.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {
namespace {

constexpr std::int64_t mebibyte = std::int64_t{1} << 20;
constexpr std::size_t hostileBytes = std::size_t{32} << 20;

std::string sessionAddress() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return address == nullptr ? std::string() : address;
}

std::map<std::string, std::string> sessionEnvironment() {
  std::map<std::string, std::string> environment;
  for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "DISPLAY"}) {
    if (const char* value = std::getenv(name)) environment[name] = value;
  }
  return environment;
}

TEST(ServiceBuses, TheSessionBusTellsThatAccessibilityIsOnThroughTheGate) {
  desktop::atspi::Connections connections(sessionEnvironment(), 1.0);
  EXPECT_TRUE(connections.isAccessibilityOn());
  auto* session = connections.sessionBus();
  ASSERT_NE(session, nullptr);
  // Only a connection that reads through the gate counts what its peer sent.
  EXPECT_GT(session->bytesReceived(), 0U);
}

TEST(ServiceBuses, AMessageLongerThanTheyTakeIsRefusedUnreadAndTheyGoOnAnswering) {
  auto options = desktop::AtspiDesktop::defaultOptions();
  options.systemBusAddress = sessionAddress();
  desktop::AtspiDesktop desktop(options);
  // Both connections are made, as by the recorder's first look at the desktop.
  ASSERT_TRUE(desktop.isTrusted());
  ASSERT_TRUE(desktop.sessionState().active);

  HostileBusClient hostile(sessionAddress());
  const auto targets = hostile.connectionsOf(getpid());
  ASSERT_EQ(targets.size(), 2U) << "the desktop's session and system connections";
  for (const auto& target : targets) ASSERT_TRUE(hostile.send(target, hostileBytes));
  releaseFreeMemory();

  ASSERT_TRUE(restartResidentPeak());
  const std::int64_t before = present(residentMemoryBytes());
  EXPECT_TRUE(desktop.isTrusted());
  const auto state = desktop.sessionState();
  const std::int64_t growth = present(residentPeakBytes()) - before;
  EXPECT_TRUE(state.active);
  EXPECT_FALSE(state.locked);
  EXPECT_LT(growth, 4 * mebibyte) << "the desktop grew by " << growth / mebibyte << " MiB";
}

}  // namespace
}  // namespace tessaryn::testing
