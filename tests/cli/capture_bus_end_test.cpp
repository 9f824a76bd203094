// "capture" while a desktop bus ends between reads, stays gone for some seconds and comes back at the
// same address, three times over: a bus of the test's own, the accessibility bus with its registry
// or the session bus, whose daemon the test kills. A connection that has ended stays readable at its
// end, so a recorder that kept waiting on it would wake without pause; one that kept it open would
// hold its descriptors for each end. The recorder tells that access is gone, reads nothing meanwhile
// and uses next to no processor time, holds no more descriptors after the third end than after the
// first, and its first read once the bus is back captures the window; it answers "stop" at the end.
// An application that joins the accessibility bus once it is back may take the name and paths of
// the one that went with it: the recorder reads it by what it shows, not by what stood there before.

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "capture_parent.hpp"
#include "support/desktop/bus_daemon.hpp"
#include "support/desktop/bus_page_application.hpp"
#include "support/desktop/front_bus_application.hpp"
#include "support/desktop/front_window.hpp"
#include "support/desktop/live_desktop.hpp"
#include "support/present.hpp"
#include "support/process_memory.hpp"
#include "tessaryn/foundation/os/process_environment.hpp"

namespace tessaryn::testing {
namespace {

constexpr const char* title = "BusEnds";
constexpr int ends = 3;
constexpr double goneSeconds = 5;
// The share of a core that the recorder may use while the bus is gone: each tick finds it gone at
// the cost of a failed connect, a wake without pause would take all of it.
constexpr double mostProcessorShare = 0.05;

// A window of one label, whose text tells which time its application joined the bus.
std::vector<BusPageNode> windowSaying(const std::string& text) {
  std::vector<BusPageNode> nodes(3);
  nodes[0] = {.role = ATSPI_ROLE_APPLICATION, .name = "Bus ends", .children = {1}};
  nodes[1] = {.role = ATSPI_ROLE_FRAME, .name = title, .active = true, .extents = {0, 0, 800, 600}, .children = {2}};
  nodes[2] = {.role = ATSPI_ROLE_LABEL, .text = text, .extents = {10, 10, 700, 20}};
  return nodes;
}

std::string textOfJoin(int join) { return "The notes of meeting " + std::to_string(join) + " were filed."; }

bool isObservation(const ActivityRecorderEvent& event) { return event.observation.has_value(); }

bool holds(const ActivityRecorderEvent& event, const std::string& text) {
  return event.observation && event.observation->text.find(text) != std::string::npos;
}

// Answers on a session bus what the desktop asks of it, as the accessibility bus's launcher does:
// where the accessibility bus is, and that accessibility is on. It serves on a thread of its own
// until its bus ends or it is destroyed.
class AccessibilityLauncherStandIn {
 public:
  AccessibilityLauncherStandIn(const std::string& sessionAddress, std::string accessibilityAddress)
      : accessibilityAddress_(std::move(accessibilityAddress)) {
    const bool started = sd_bus_new(&bus_) >= 0 && sd_bus_set_address(bus_, sessionAddress.c_str()) >= 0 &&
                         sd_bus_set_bus_client(bus_, 1) >= 0 && sd_bus_start(bus_) >= 0 &&
                         sd_bus_add_object_vtable(bus_, nullptr, path, "org.a11y.Bus", busTable, this) >= 0 &&
                         sd_bus_add_object_vtable(bus_, nullptr, path, "org.a11y.Status", statusTable, this) >= 0 &&
                         sd_bus_request_name(bus_, "org.a11y.Bus", 0) >= 0;
    EXPECT_TRUE(started) << "the stand-in for the launcher did not take its name";
    thread_ = std::thread([this] { serve(); });
  }
  AccessibilityLauncherStandIn(const AccessibilityLauncherStandIn&) = delete;
  AccessibilityLauncherStandIn& operator=(const AccessibilityLauncherStandIn&) = delete;
  ~AccessibilityLauncherStandIn() {
    stop_ = true;
    thread_.join();
    sd_bus_flush_close_unref(bus_);
  }

 private:
  static constexpr const char* path = "/org/a11y/bus";

  static int getAddress(sd_bus_message* call, void* userdata, sd_bus_error*) {
    const auto& standIn = *static_cast<AccessibilityLauncherStandIn*>(userdata);
    return sd_bus_reply_method_return(call, "s", standIn.accessibilityAddress_.c_str());
  }
  static int isEnabled(sd_bus* /*bus*/, const char* /*path*/, const char* /*interface*/, const char* /*property*/,
                       sd_bus_message* reply, void* /*userdata*/, sd_bus_error* /*error*/) {
    return sd_bus_message_append(reply, "b", 1);
  }

  static constexpr sd_bus_vtable busTable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("GetAddress", "", "s", getAddress, 0),
      SD_BUS_VTABLE_END,
  };
  static constexpr sd_bus_vtable statusTable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_PROPERTY("IsEnabled", "b", isEnabled, 0, 0),
      SD_BUS_VTABLE_END,
  };

  void serve() {
    while (!stop_) {
      const int processed = sd_bus_process(bus_, nullptr);
      if (processed < 0) return;
      if (processed == 0) sd_bus_wait(bus_, 50000);
    }
  }

  std::string accessibilityAddress_;
  sd_bus* bus_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// One bus that ends, the application that the recorder reads, and the recorder's environment.
class EndingBus {
 public:
  explicit EndingBus(BusDaemon::Kind kind) : kind_(kind), daemon_(kind) {
    if (kind_ == BusDaemon::Kind::session) desktopBus_ = desktopAccessibilityBusAddress();
  }

  bool isUp() const { return daemon_.isUp() && (kind_ == BusDaemon::Kind::accessibility || desktopBus_.has_value()); }

  /// The test desktop's environment, with the recorder pointed at the bus that ends.
  ProcessEnvironment recorderEnvironment() const {
    auto environment = currentProcessEnvironment();
    const bool accessibility = kind_ == BusDaemon::Kind::accessibility;
    environment[accessibility ? "AT_SPI_BUS_ADDRESS" : "DBUS_SESSION_BUS_ADDRESS"] = daemon_.address();
    return environment;
  }

  /// Brings the bus up, with an application of the window `nodes` on it, and then opens it to the
  /// recorder; answers whether all are up.
  bool comeBack(const std::vector<BusPageNode>& nodes) {
    if (kind_ == BusDaemon::Kind::session) joinWith(nodes);
    if (!daemon_.start()) return false;
    if (kind_ == BusDaemon::Kind::session) {
      launcher_ = std::make_unique<AccessibilityLauncherStandIn>(daemon_.joiningAddress(), present(desktopBus_));
    } else {
      joinWith(nodes);
    }
    return application_ != nullptr && daemon_.open();
  }

  /// The name and path of a node of the application on the bus now.
  desktop::Element element(int index) const { return application_->element(index); }

  /// Kills the bus's daemon; the application that was on it, or that the recorder reached through
  /// it, goes too.
  void end() {
    daemon_.end();
    launcher_.reset();
    application_.reset();
  }

 private:
  void joinWith(const std::vector<BusPageNode>& nodes) {
    application_.reset();
    const bool ownBus = kind_ == BusDaemon::Kind::accessibility;
    application_ = BusPageApplication::listed(nodes, ownBus ? std::optional(daemon_.joiningAddress()) : std::nullopt);
  }

  BusDaemon::Kind kind_;
  BusDaemon daemon_;
  std::optional<std::string> desktopBus_;
  std::unique_ptr<AccessibilityLauncherStandIn> launcher_;
  std::unique_ptr<BusPageApplication> application_;
};

// What the recorder did while the bus was gone. Each end comes once the recorder has told the state
// that follows a read's observation, when it is done with the read and watches the window it read,
// so that every end finds it holding the same connections.
struct Absence {
  double processorSeconds = 0;
  std::size_t descriptors = 0;
};

// Starts capture of the window of the first join, and waits until the recorder has read it and
// the read has ended.
::testing::AssertionResult readsTheFirstWindow(Parent& parent) {
  parent.send(startAllowing(FrontBusApplication::programName()));
  if (!parent.until([](const auto& event) { return holds(event, textOfJoin(0)); })) {
    return ::testing::AssertionFailure() << "the window was never read; the recorder told " << parent.statesSeen();
  }
  if (!parent.untilState("capturing")) return ::testing::AssertionFailure() << "the read did not end";
  return ::testing::AssertionSuccess();
}

class CaptureWhileABusEnds : public ::testing::TestWithParam<BusDaemon::Kind> {};

TEST_P(CaptureWhileABusEnds, ClosesItWhileItIsGoneAndReadsAgainOnceItIsBack) {
  EndingBus bus(GetParam());
  ASSERT_TRUE(bus.isUp()) << "the test's own bus did not come up";
  ASSERT_TRUE(bus.comeBack(windowSaying(textOfJoin(0)))) << "the application did not join the bus";
  const FrontWindow window(FrontBusApplication::programName(), title);
  Parent parent(bus.recorderEnvironment());
  ASSERT_TRUE(readsTheFirstWindow(parent));

  std::vector<Absence> absences;
  for (int join = 1; join <= ends; ++join) {
    SCOPED_TRACE("end " + std::to_string(join));
    bus.end();
    const std::size_t seenBefore = parent.seen().size();
    const double usedBefore = present(processorSeconds(parent.pid()));
    parent.until([](const auto&) { return false; }, goneSeconds);
    const double used = present(processorSeconds(parent.pid())) - usedBefore;
    absences.push_back({used, present(openDescriptors(parent.pid()))});
    ASSERT_TRUE(parent.isRunning()) << "the recorder ended when the bus did";
    const std::vector<ActivityRecorderEvent> gone(parent.seen().begin() + static_cast<std::ptrdiff_t>(seenBefore),
                                                  parent.seen().end());
    EXPECT_TRUE(std::ranges::any_of(gone, [](const auto& event) { return event.state == "permissionRequired"; }))
        << "the recorder did not tell that access was gone; it told " << parent.statesSeen();
    EXPECT_FALSE(std::ranges::any_of(gone, isObservation)) << "the recorder told of a read while the bus was gone";
    EXPECT_LT(used, mostProcessorShare * goneSeconds) << "the recorder used " << used << " s of a core";

    // The application is listed by the bus before the recorder may find it: its first read from
    // then on is the one judged.
    ASSERT_TRUE(bus.comeBack(windowSaying(textOfJoin(join)))) << "the bus did not come back";
    const auto read = parent.until(isObservation);
    ASSERT_TRUE(read) << "the recorder never read again; it told " << parent.statesSeen();
    EXPECT_TRUE(holds(present(read), textOfJoin(join))) << TessarynJSON::encode(present(read));
    ASSERT_TRUE(parent.untilState("capturing")) << "the read did not end";
  }
  for (const auto& absence : absences) {
    std::cout << "while the bus was gone the recorder used " << absence.processorSeconds << " s of a core over "
              << goneSeconds << " s and held " << absence.descriptors << " descriptors\n";
  }
  EXPECT_LE(absences.back().descriptors, absences.front().descriptors) << "descriptors grew with each end";

  parent.send(stop);
  EXPECT_TRUE(parent.untilState("paused")) << "the recorder did not answer \"stop\"";
  EXPECT_EQ(parent.finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(Buses, CaptureWhileABusEnds,
                         ::testing::Values(BusDaemon::Kind::accessibility, BusDaemon::Kind::session),
                         [](const ::testing::TestParamInfo<BusDaemon::Kind>& bus) {
                           return bus.param == BusDaemon::Kind::accessibility ? "AccessibilityBus" : "SessionBus";
                         });

// A daemon started again gives its unique names from the first again, so an application that joins
// the new accessibility bus as the old one's did takes the old one's name, and its nodes the old
// paths. Where the old application showed a label, the new one shows a password field, whose text
// must never be read: nothing that the recorder learnt of the old bus may stand for the new one.
std::vector<BusPageNode> windowAskingForAPassword() {
  auto nodes = windowSaying("");
  nodes.resize(4);
  nodes[1].children = {2, 3};
  nodes[2] = {.role = ATSPI_ROLE_PASSWORD_TEXT, .text = "opensesame-4417", .extents = {10, 10, 700, 20}};
  nodes[3] = {.role = ATSPI_ROLE_LABEL, .text = "Sign in to go on.", .extents = {10, 40, 700, 20}};
  return nodes;
}

TEST(CaptureAfterTheAccessibilityBusComesBack, ReadsTheNodesOfANewApplicationByWhatTheyAreNow) {
  EndingBus bus(BusDaemon::Kind::accessibility);
  ASSERT_TRUE(bus.isUp()) << "the test's own bus did not come up";
  ASSERT_TRUE(bus.comeBack(windowSaying(textOfJoin(0)))) << "the application did not join the bus";
  const desktop::Element oldLabel = bus.element(2);
  const FrontWindow window(FrontBusApplication::programName(), title);
  Parent parent(bus.recorderEnvironment());
  ASSERT_TRUE(readsTheFirstWindow(parent));

  bus.end();
  ASSERT_TRUE(parent.untilState("permissionRequired")) << "the recorder never told that the bus was gone";
  ASSERT_TRUE(bus.comeBack(windowAskingForAPassword())) << "the bus did not come back";
  ASSERT_EQ(bus.element(2), oldLabel) << "the new application's field did not take the old label's name and path";
  const auto read = parent.until(isObservation);
  ASSERT_TRUE(read) << "the recorder never read again; it told " << parent.statesSeen();
  EXPECT_TRUE(holds(present(read), "Sign in to go on.")) << TessarynJSON::encode(present(read));
  EXPECT_FALSE(holds(present(read), "opensesame")) << TessarynJSON::encode(present(read));

  parent.send(stop);
  EXPECT_TRUE(parent.untilState("paused")) << "the recorder did not answer \"stop\"";
  EXPECT_EQ(parent.finish(), 0);
}

}  // namespace
}  // namespace tessaryn::testing
