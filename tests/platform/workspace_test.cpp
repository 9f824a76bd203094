// What the recorder asks of the desktop besides the trees: trust, input and the session.

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "support/desktop/live_desktop.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {
namespace {

std::string sessionBusAddress() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return address == nullptr ? "" : address;
}

int runDbusSend(const char* value) {
  return runCommand({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                     "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                     std::string("variant:boolean:") + value});
}

TEST(Workspace, TrustNeedsTheAccessibilitySwitchADisplayAndNoWayland) {
  desktop::AtspiDesktop desktop;
  EXPECT_TRUE(desktop.isTrusted());

  ASSERT_EQ(runDbusSend("false"), 0);
  EXPECT_FALSE(desktop.isTrusted());
  EXPECT_TRUE(desktop.requestTrust()) << "asking switches accessibility on";
  EXPECT_TRUE(desktop.isTrusted());

  auto options = desktop::AtspiDesktop::defaultOptions();
  options.environment["WAYLAND_DISPLAY"] = "wayland-0";
  EXPECT_FALSE(desktop::AtspiDesktop(options).isTrusted()) << "Wayland hides the front window";
  options = desktop::AtspiDesktop::defaultOptions();
  options.environment.erase("DISPLAY");
  EXPECT_FALSE(desktop::AtspiDesktop(options).isTrusted());
  EXPECT_FALSE(desktop::AtspiDesktop(options).frontApplication());
}

TEST(Workspace, SecondsSinceInputStartAgainWithInput) {
  desktop::AtspiDesktop desktop;
  ASSERT_TRUE(waitUntil([&] { return desktop.secondsSinceInput().value_or(0) > 1; }));
  ASSERT_EQ(runCommand({"xdotool", "mousemove", "--", "200", "300"}), 0);
  ASSERT_EQ(runCommand({"xdotool", "mousemove", "--", "210", "310"}), 0);
  EXPECT_TRUE(waitUntil([&] { return desktop.secondsSinceInput().value_or(99) < 1; }));
}

TEST(Workspace, ASessionWithoutLogindIsActive) {
  auto options = desktop::AtspiDesktop::defaultOptions();
  options.systemBusAddress = "unix:path=/nonexistent/bus";
  EXPECT_EQ(desktop::AtspiDesktop(options).sessionState(), desktop::SessionState{});
}

// A stand-in for logind on the session bus: one session that any process belongs to.
class FakeLogind {
 public:
  FakeLogind() {
    if (sd_bus_new(&bus_) < 0 || sd_bus_set_address(bus_, sessionBusAddress().c_str()) < 0 ||
        sd_bus_set_bus_client(bus_, 1) < 0 || sd_bus_start(bus_) < 0 ||
        sd_bus_add_object_vtable(bus_, nullptr, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                 managerTable, this) < 0 ||
        sd_bus_add_object_vtable(bus_, nullptr, sessionPath, "org.freedesktop.login1.Session", sessionTable, this) <
            0 ||
        sd_bus_request_name(bus_, "org.freedesktop.login1", 0) < 0) {
      throw std::runtime_error("Could not stand in for logind.");
    }
    thread_ = std::thread([this] {
      while (!stop_) {
        if (sd_bus_process(bus_, nullptr) > 0) continue;
        sd_bus_wait(bus_, 50000);
      }
    });
  }
  ~FakeLogind() {
    stop_ = true;
    thread_.join();
    sd_bus_flush_close_unref(bus_);
  }

  std::atomic<bool> active{true};
  std::atomic<bool> locked{false};
  std::atomic<bool> sleeping{false};

 private:
  static constexpr const char* sessionPath = "/org/freedesktop/login1/session/c1";

  static int sessionByPid(sd_bus_message* message, void*, sd_bus_error*) {
    return sd_bus_reply_method_return(message, "o", sessionPath);
  }
  static int flag(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void* self,
                  sd_bus_error*) {
    auto& logind = *static_cast<FakeLogind*>(self);
    const std::string name(property);
    const bool value = name == "Active"       ? logind.active.load()
                       : name == "LockedHint" ? logind.locked.load()
                                              : logind.sleeping.load();
    return sd_bus_message_append(reply, "b", static_cast<int>(value));
  }

  static const sd_bus_vtable managerTable[];
  static const sd_bus_vtable sessionTable[];

  sd_bus* bus_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

const sd_bus_vtable FakeLogind::managerTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetSessionByPID", "u", "o", &FakeLogind::sessionByPid, 0),
    SD_BUS_PROPERTY("PreparingForSleep", "b", &FakeLogind::flag, 0, 0),
    SD_BUS_VTABLE_END,
};
const sd_bus_vtable FakeLogind::sessionTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Active", "b", &FakeLogind::flag, 0, 0),
    SD_BUS_PROPERTY("LockedHint", "b", &FakeLogind::flag, 0, 0),
    SD_BUS_VTABLE_END,
};

TEST(Workspace, SessionStateFollowsLogind) {
  FakeLogind logind;
  auto options = desktop::AtspiDesktop::defaultOptions();
  options.systemBusAddress = sessionBusAddress();
  desktop::AtspiDesktop desktop(options);
  EXPECT_EQ(desktop.sessionState(), (desktop::SessionState{true, false, false}));
  EXPECT_TRUE(desktop.sessionState().isInUse());

  logind.locked = true;
  EXPECT_EQ(desktop.sessionState(), (desktop::SessionState{true, true, false}));
  logind.locked = false;
  logind.active = false;
  EXPECT_EQ(desktop.sessionState(), (desktop::SessionState{false, false, false}));
  logind.active = true;
  logind.sleeping = true;
  EXPECT_EQ(desktop.sessionState(), (desktop::SessionState{true, false, true}));
  EXPECT_FALSE(desktop.sessionState().isInUse());
}

}  // namespace
}  // namespace tessaryn::testing
