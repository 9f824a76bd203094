// The session bus and the system bus, which tell whether accessibility is on and what state the
// session is in, take no message longer than those answers could be. Any client of such a bus may
// send the desktop a message as long as the bus allows: it is refused unread, so the recorder's
// memory does not grow by it, and the desktop goes on answering. Here the private session of the
// tests stands for both buses; it has no logind, so the session reads as active.

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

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

// A client of the session bus of its own, as another program on the desktop is.
class HostileClient {
 public:
  HostileClient() {
    if (sd_bus_new(&bus_) < 0 || sd_bus_set_address(bus_, sessionAddress().c_str()) < 0 ||
        sd_bus_set_bus_client(bus_, 1) < 0 || sd_bus_start(bus_) < 0) {
      ADD_FAILURE() << "the hostile client could not reach the session bus";
    }
  }
  HostileClient(const HostileClient&) = delete;
  HostileClient& operator=(const HostileClient&) = delete;
  ~HostileClient() { sd_bus_flush_close_unref(bus_); }

  // The unique names on the bus of this process's connections, its own left out.
  std::vector<std::string> connectionsOfThisProcess() {
    std::vector<std::string> names;
    sd_bus_message* reply = nullptr;
    if (sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames",
                           nullptr, &reply, nullptr) < 0) {
      return names;
    }
    char** listed = nullptr;
    sd_bus_message_read_strv(reply, &listed);
    sd_bus_message_unref(reply);
    const char* own = nullptr;
    sd_bus_get_unique_name(bus_, &own);
    for (char** name = listed; name != nullptr && *name != nullptr; ++name) {
      if ((*name)[0] == ':' && std::string(*name) != own && processOf(*name) == getpid()) names.emplace_back(*name);
      std::free(*name);
    }
    std::free(static_cast<void*>(listed));
    return names;
  }

  // Sends `destination` a signal that carries `bytes` of text, and waits until the bus has passed it on.
  void send(const std::string& destination, std::size_t bytes) {
    sd_bus_message* message = nullptr;
    const std::string payload(bytes, 'h');
    ASSERT_GE(sd_bus_message_new_signal(bus_, &message, "/org/example/Hostile", "org.example.Hostile", "Flood"), 0);
    ASSERT_GE(sd_bus_message_set_destination(message, destination.c_str()), 0);
    ASSERT_GE(sd_bus_message_append(message, "s", payload.c_str()), 0);
    ASSERT_GE(sd_bus_send(bus_, message, nullptr), 0);
    sd_bus_message_unref(message);
    ASSERT_GE(sd_bus_flush(bus_), 0);
    // The bus handles a client's messages in order: once it answers this, it has queued the signal.
    sd_bus_message* reply = nullptr;
    ASSERT_GE(sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId",
                                 nullptr, &reply, nullptr),
              0);
    sd_bus_message_unref(reply);
  }

 private:
  std::int64_t processOf(const char* name) {
    sd_bus_message* reply = nullptr;
    std::uint32_t pid = 0;
    if (sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "GetConnectionUnixProcessID", nullptr, &reply, "s", name) >= 0) {
      sd_bus_message_read(reply, "u", &pid);
    }
    sd_bus_message_unref(reply);
    return pid;
  }

  sd_bus* bus_ = nullptr;
};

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

  HostileClient hostile;
  const auto targets = hostile.connectionsOfThisProcess();
  ASSERT_EQ(targets.size(), 2U) << "the desktop's session and system connections";
  for (const auto& target : targets) hostile.send(target, hostileBytes);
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
