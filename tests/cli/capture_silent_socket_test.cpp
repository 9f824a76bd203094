// "capture" of an application that offers a connection of its own on a socket that takes the
// connection and never speaks: the recorder gives up on the socket at once and reads the window
// through the bus, a "stop" sent meanwhile is answered within a second, and the next window in
// front is read without delay. Waiting for the socket's handshake to time out, and then for it once
// more to close the connection, froze the recorder for 90 s.

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "capture_parent.hpp"
#include "support/desktop/front_bus_application.hpp"
#include "support/desktop/launched_application.hpp"
#include "support/desktop/silent_socket.hpp"
#include "support/present.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {
namespace {

constexpr const char* title = "SilentSocket";
constexpr const char* zenityID = "Zenity";
// The read's budget and what the checks that close it may add, with a margin for a busy machine.
constexpr double readSeconds = 12 + 1 + 1;
// A "stop" is answered within a second; the margin is for a busy machine.
constexpr double stopAnswerSeconds = 1 + 1.5;
// A window that comes to the front is read at the first tick (every 2 s) once 5 s have passed since
// the last sample; its read is short.
constexpr double nextReadSeconds = 5 + 2 + 3;

bool endsSample(const ActivityRecorderEvent& event) { return event.state != "ready" && event.state != "observation"; }

bool holdsSteadyText(const ActivityRecorderEvent& event) {
  return event.observation && event.observation->text.find(TwoLabelWindow::steadyText) != std::string::npos;
}

std::string startAllowingBoth(const std::string& appID) {
  return R"({"action":"start","preferences":{"allowedAppIDs":[")" + appID + R"(",")" + zenityID + R"("]}})";
}

class CaptureBesideASilentSocket : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(application_.ready()) << "the application did not come to the front";
    // Offered only now, so that only the recorder meets it.
    application_.bus().offerDirectConnection(socket_.address());
  }

  TemporaryFolder folder_{"silent"};
  SilentSocket socket_{folder_ / "socket"};
  FrontBusApplication application_{TwoLabelWindow::nodes(), title};
};

TEST_F(CaptureBesideASilentSocket, TheReadEndsWithinItsBudgetAndReadsThroughTheBus) {
  Parent parent;
  const double started = monotonicSeconds();
  parent.send(startAllowingBoth(application_.identifier()));
  const auto ended = parent.until(endsSample);
  const double seconds = monotonicSeconds() - started;
  std::cout << "the first read ended after " << seconds << " s\n";
  ASSERT_TRUE(ended) << "the first read never ended";
  EXPECT_EQ(present(ended).state, "capturing");
  EXPECT_EQ(socket_.taken(), 1) << "the recorder did not meet the socket";
  EXPECT_TRUE(std::ranges::any_of(parent.seen(), holdsSteadyText)) << "the window was not read through the bus";
  EXPECT_LE(seconds, readSeconds);
  EXPECT_EQ(parent.finish(), 0);
}

TEST_F(CaptureBesideASilentSocket, AStopDuringTheAttackIsAnsweredWithinASecond) {
  Parent parent;
  parent.send(startAllowingBoth(application_.identifier()));
  ASSERT_TRUE(parent.untilState("ready"));
  ASSERT_TRUE(waitUntil([&] { return socket_.taken() > 0; })) << "the recorder did not meet the socket";
  const double sent = monotonicSeconds();
  parent.send(stop);
  const auto paused = parent.untilState("paused");
  const double seconds = monotonicSeconds() - sent;
  std::cout << "the stop was answered after " << seconds << " s\n";
  ASSERT_TRUE(paused);
  EXPECT_LE(seconds, stopAnswerSeconds);
  EXPECT_EQ(parent.finish(), 0);
}

// A zenity window comes to the front while the recorder meets the socket.
TEST_F(CaptureBesideASilentSocket, TheNextWindowInFrontIsReadWithoutDelay) {
  Parent parent;
  parent.send(startAllowingBoth(application_.identifier()));
  ASSERT_TRUE(parent.untilState("ready"));
  ASSERT_TRUE(waitUntil([&] { return socket_.taken() > 0; })) << "the recorder did not meet the socket";
  const TemporaryFolder notes("notes");
  LaunchedApplication zenity({"zenity", "--info", "--text=The well-behaved window", "--title=Notes"},
                             notes / "zenity.log");
  desktop::AtspiDesktop desktop;
  ASSERT_TRUE(waitUntil([&] {
    const auto front = desktop.frontApplication();
    const auto root = front && front->pid == zenity.pid() ? desktop.application(zenity.pid()) : std::nullopt;
    return root && desktop.focusedWindow(*root);
  })) << "zenity did not come to the front";
  const double inFront = monotonicSeconds();
  const auto read = parent.until(
      [](const ActivityRecorderEvent& event) { return event.observation && event.observation->bundleID == zenityID; });
  const double seconds = monotonicSeconds() - inFront;
  std::cout << "zenity was read " << seconds << " s after it came to the front\n";
  ASSERT_TRUE(read) << "zenity was never read";
  EXPECT_LE(seconds, nextReadSeconds);
  EXPECT_EQ(parent.finish(), 0);
}

}  // namespace
}  // namespace tessaryn::testing
