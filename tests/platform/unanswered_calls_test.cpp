// An application that takes questions and never answers some of them: every call waits at most
// the desktop's time limit, a batch waits that long once for all its calls, and what stays
// unanswered reads as absent, with the empty role where the states are missing.

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "support/desktop/live_desktop.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {
namespace {

using desktop::Role;

// Answers its role at once and leaves every other question open.
class SilentApplication {
 public:
  SilentApplication() {
    const auto address = desktopAccessibilityBusAddress();
    if (!address || sd_bus_new(&bus_) < 0 || sd_bus_set_address(bus_, address->c_str()) < 0 ||
        sd_bus_set_bus_client(bus_, 1) < 0 || sd_bus_start(bus_) < 0 ||
        sd_bus_add_fallback_vtable(bus_, nullptr, "/silent", "org.a11y.atspi.Accessible", accessible, nullptr, this) <
            0 ||
        sd_bus_add_fallback_vtable(bus_, nullptr, "/silent", "org.a11y.atspi.Component", component, nullptr, this) <
            0 ||
        sd_bus_get_unique_name(bus_, &name_) < 0) {
      throw std::runtime_error("Could not stand in for a silent application.");
    }
    thread_ = std::thread([this] {
      while (!stop_) {
        if (sd_bus_process(bus_, nullptr) > 0) continue;
        sd_bus_wait(bus_, 50000);
      }
    });
  }
  ~SilentApplication() {
    stop_ = true;
    thread_.join();
    sd_bus_flush_close_unref(bus_);
  }

  desktop::Element element(int index) const { return {name_, "/silent/" + std::to_string(index)}; }

 private:
  static int role(sd_bus_message* message, void*, sd_bus_error*) {
    return sd_bus_reply_method_return(message, "u", static_cast<std::uint32_t>(ATSPI_ROLE_LABEL));
  }
  // Returning without a reply leaves the call open.
  static int silence(sd_bus_message*, void*, sd_bus_error*) { return 1; }

  static const sd_bus_vtable accessible[];
  static const sd_bus_vtable component[];

  sd_bus* bus_ = nullptr;
  const char* name_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

const sd_bus_vtable SilentApplication::accessible[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetRole", "", "u", &SilentApplication::role, 0),
    SD_BUS_METHOD("GetState", "", "au", &SilentApplication::silence, 0),
    SD_BUS_METHOD("GetAttributes", "", "a{ss}", &SilentApplication::silence, 0),
    SD_BUS_METHOD("GetChildren", "", "a(so)", &SilentApplication::silence, 0),
    SD_BUS_VTABLE_END,
};
const sd_bus_vtable SilentApplication::component[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetExtents", "u", "(iiii)", &SilentApplication::silence, 0),
    SD_BUS_VTABLE_END,
};

double secondsTaken(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(UnansweredCalls, WaitTheTimeLimitOnceAndFailClosed) {
  SilentApplication application;
  auto options = desktop::AtspiDesktop::defaultOptions();
  options.callSeconds = 0.3;
  desktop::AtspiDesktop desktop(options);

  desktop::ElementInfo info;
  const double one = secondsTaken([&] { info = desktop.inspect(application.element(0)); });
  EXPECT_EQ(info.role, Role::none) << "a label whose states do not come is read as nothing";
  EXPECT_FALSE(info.frame);
  EXPECT_GE(one, 0.25);

  // Sixty questions in one batch share one time limit: waiting for each in turn would take 18 s.
  std::vector<desktop::Element> many;
  many.reserve(60);
  for (int index = 0; index < 60; ++index) many.push_back(application.element(index));
  std::vector<desktop::ElementInfo> infos;
  const double batch = secondsTaken([&] { infos = desktop.inspect(many); });
  EXPECT_LT(batch, 9.0);
  EXPECT_TRUE(std::ranges::all_of(infos, [](const auto& each) { return each.role == Role::none; }));

  EXPECT_FALSE(desktop.children(application.element(1), 0, 64));
}

}  // namespace
}  // namespace tessaryn::testing
