// The session bus and the system bus, which tell whether accessibility is on and what state the
// session is in, take no message longer than those answers could be. Any client of such a bus may
// send the desktop a message as long as the bus allows: it is refused unread, so the recorder's
// memory does not grow by it, and the desktop goes on answering. Here the private session of the
// tests stands for both buses, with a stand-in for logind that tells a session locked and inactive,
// which is not what a session reads as when nothing answers.

#include <gtest/gtest.h>
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/desktop/hostile_bus_client.hpp"
#include "support/present.hpp"
#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/foundation/os/resident_memory.hpp"
#include "tessaryn/platform/desktop/linux/atspi/connections.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {
namespace {

constexpr std::int64_t mebibyte = std::int64_t{1} << 20;
constexpr std::size_t hostileBytes = std::size_t{32} << 20;
// Time enough to let go of all that a hostile client sent, on a busy machine.
constexpr double drainSeconds = 30;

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

// Answers as logind does the few questions that the desktop asks of the session's state, for a
// session that is locked and not active, on a bus of its own thread.
class LogindStandIn {
 public:
  explicit LogindStandIn(const std::string& address) {
    const bool started = sd_bus_new(&bus_) >= 0 && sd_bus_set_address(bus_, address.c_str()) >= 0 &&
                         sd_bus_set_bus_client(bus_, 1) >= 0 && sd_bus_start(bus_) >= 0 &&
                         sd_bus_add_object_vtable(bus_, nullptr, managerPath, "org.freedesktop.login1.Manager",
                                                  managerTable, nullptr) >= 0 &&
                         sd_bus_add_object_vtable(bus_, nullptr, sessionPath, "org.freedesktop.login1.Session",
                                                  sessionTable, nullptr) >= 0 &&
                         sd_bus_request_name(bus_, "org.freedesktop.login1", 0) >= 0;
    EXPECT_TRUE(started) << "the stand-in for logind did not take its name";
    const char* unique = nullptr;
    if (started && sd_bus_get_unique_name(bus_, &unique) >= 0) name_ = unique;
    thread_ = std::thread([this] { serve(); });
  }
  /// Its own connection's name on the bus, which is of this process too.
  const std::string& name() const { return name_; }

  LogindStandIn(const LogindStandIn&) = delete;
  LogindStandIn& operator=(const LogindStandIn&) = delete;
  ~LogindStandIn() {
    stop_ = true;
    thread_.join();
    sd_bus_flush_close_unref(bus_);
  }

 private:
  static constexpr const char* managerPath = "/org/freedesktop/login1";
  static constexpr const char* sessionPath = "/org/freedesktop/login1/session/standin";

  static int sessionByPid(sd_bus_message* call, void*, sd_bus_error*) {
    return sd_bus_reply_method_return(call, "o", sessionPath);
  }
  static int answerBoolean(sd_bus* /*bus*/, const char* /*path*/, const char* /*interface*/, const char* property,
                           sd_bus_message* reply, void* /*userdata*/, sd_bus_error* /*error*/) {
    const int value = std::string(property) == "LockedHint" ? 1 : 0;
    return sd_bus_message_append(reply, "b", value);
  }

  static constexpr sd_bus_vtable managerTable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("GetSessionByPID", "u", "o", sessionByPid, 0),
      SD_BUS_PROPERTY("PreparingForSleep", "b", answerBoolean, 0, 0),
      SD_BUS_VTABLE_END,
  };
  static constexpr sd_bus_vtable sessionTable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_PROPERTY("Active", "b", answerBoolean, 0, 0),
      SD_BUS_PROPERTY("LockedHint", "b", answerBoolean, 0, 0),
      SD_BUS_VTABLE_END,
  };

  void serve() {
    while (!stop_) {
      if (sd_bus_process(bus_, nullptr) > 0) continue;
      sd_bus_wait(bus_, 50000);
    }
  }

  sd_bus* bus_ = nullptr;
  std::string name_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(ServiceBuses, TheSessionBusTellsThatAccessibilityIsOnThroughTheGate) {
  desktop::atspi::Connections connections(sessionEnvironment(), 1.0);
  EXPECT_TRUE(connections.isAccessibilityOn());
  auto* session = connections.sessionBus();
  ASSERT_NE(session, nullptr);
  // Only a connection that reads through the gate counts what its peer sent.
  EXPECT_GT(session->bytesReceived(), 0U);
}

TEST(ServiceBuses, AMessageLongerThanTheyTakeIsRefusedUnreadAndTheyGoOnAnswering) {
  const LogindStandIn logind(sessionAddress());
  auto options = desktop::AtspiDesktop::defaultOptions();
  options.systemBusAddress = sessionAddress();
  desktop::AtspiDesktop desktop(options);
  // Both connections are made, as by the recorder's first look at the desktop.
  ASSERT_TRUE(desktop.isTrusted());
  ASSERT_TRUE(desktop.sessionState().locked) << "the stand-in for logind was not asked";

  HostileBusClient hostile(sessionAddress());
  auto targets = hostile.connectionsOf(getpid());
  std::erase(targets, logind.name());
  ASSERT_EQ(targets.size(), 2U) << "the desktop's session and system connections";
  for (const auto& target : targets) ASSERT_TRUE(hostile.send(target, hostileBytes));
  releaseFreeMemory();

  ASSERT_TRUE(restartResidentPeak());
  const std::int64_t before = present(residentMemoryBytes());
  EXPECT_TRUE(desktop.isTrusted());
  const auto state = desktop.sessionState();
  const std::int64_t growth = present(residentPeakBytes()) - before;
  EXPECT_FALSE(state.active);
  EXPECT_TRUE(state.locked);
  EXPECT_LT(growth, 4 * mebibyte) << "the desktop grew by " << growth / mebibyte << " MiB";
}

bool isReadable(int descriptor, int milliseconds) {
  pollfd waiting{.fd = descriptor, .events = POLLIN, .revents = 0};
  return ::poll(&waiting, 1, milliseconds) == 1;
}

// Between calls, what another client sends is read as it comes, a bounded part at each drain, and
// let go of; a desktop that nothing is sent to has nothing to wake for.
TEST(ServiceBuses, WhatComesUnaskedIsDrainedAsItComesAndTheyGoOnAnswering) {
  desktop::atspi::Connections connections(sessionEnvironment(), 1.0);
  ASSERT_TRUE(connections.isAccessibilityOn());
  auto* session = connections.sessionBus();
  ASSERT_NE(session, nullptr);
  EXPECT_FALSE(isReadable(connections.arrivals(), 100)) << "the desktop woke for nothing";

  HostileBusClient hostile(sessionAddress());
  for (const auto& target : hostile.connectionsOf(getpid())) ASSERT_TRUE(hostile.send(target, hostileBytes));
  ASSERT_TRUE(isReadable(connections.arrivals(), 5000)) << "what came was not told";
  // A drain may find less than its bound where the sender is slow to send; what is sent is all let
  // go of within the time, or the watch is readable at its end.
  const Deadline giveUp = Deadline::after(drainSeconds);
  std::size_t drains = 0;
  while (isReadable(connections.arrivals(), 100) && !giveUp.hasPassed()) {
    connections.drainArrivals();
    ++drains;
  }
  EXPECT_FALSE(isReadable(connections.arrivals(), 0)) << drains << " drains left it readable";
  EXPECT_GE(drains, hostileBytes / desktop::bus::Connection::longestDrain) << "a drain read more than its bound";

  EXPECT_EQ(connections.sessionBus(), session);
  EXPECT_TRUE(session->isOpen()) << "the message ended the connection";
  EXPECT_TRUE(connections.isAccessibilityOn());
}

}  // namespace
}  // namespace tessaryn::testing
