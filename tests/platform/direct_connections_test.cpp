// An application may offer a connection of its own beside the bus. The desktop takes it only when
// it is a socket of this computer whose other end is that application; anything else it offers is
// left alone, and the application is asked through the bus as before. A socket that never answers
// costs a moment once, and is not tried again under the application's next name.

#include "tessaryn/platform/desktop/linux/atspi/direct_connections.hpp"

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <thread>

#include "support/desktop/bus_page_application.hpp"
#include "support/desktop/launched_application.hpp"
#include "support/desktop/silent_socket.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {
namespace {

using desktop::Rect;
using desktop::Role;

TEST(DirectConnections, OnlyASocketOfThisComputerIsTaken) {
  const std::pair<std::string, bool> addresses[] = {
      {"unix:path=/run/user/0/at-spi2-socket-42", true},
      {"unix:abstract=/tmp/dbus-42", true},
      {"unix:path=relative/socket", false},
      {"unix:path=", false},
      {"unixexec:path=/bin/sh,argv1=-c,argv2=true", false},
      {"tcp:host=192.0.2.1,port=4242", false},
      {"unix:path=/run/a;tcp:host=192.0.2.1,port=4242", false},
      {"unix:path=/run/a,guid=0123456789abcdef0123456789abcdef", false},
      {"x-machine-unix:pid=1", false},
      {"", false},
      {"unix:path=/" + std::string(300, 'a'), false},
  };
  for (const auto& [address, taken] : addresses) {
    EXPECT_EQ(desktop::atspi::isLocalSocketAddress(address), taken) << address;
  }
}

// A paragraph in a document: what the tests read through whatever connection the desktop takes.
std::vector<BusPageNode> page() {
  std::vector<BusPageNode> nodes(2);
  nodes[0] = {.role = ATSPI_ROLE_DOCUMENT_WEB, .text = "\xEF\xBF\xBC", .extents = {0, 0, 800, 600}, .children = {1}};
  nodes[1] = {.role = ATSPI_ROLE_PARAGRAPH, .text = "Read through the bus", .extents = {0, 0, 400, 20}};
  return nodes;
}

void expectReadThroughTheBus(desktop::AtspiDesktop& desktop, const BusPageApplication& application) {
  const auto info = desktop.inspect(application.element(1));
  EXPECT_EQ(info.role, Role::group);
  EXPECT_EQ(info.frame, (Rect{0, 0, 400, 20}));
  EXPECT_EQ(desktop.string(application.element(1), desktop::StringAttribute::value), "Read through the bus");
}

// An address may name a program to start and speak to; the desktop starts nothing.
TEST(DirectConnections, AnAddressThatStartsAProgramIsNeverFollowed) {
  TemporaryFolder folder("direct");
  const auto started = folder / "started";
  BusPageApplication application(page(), "Gecko", 0);
  application.offerDirectConnection("unixexec:path=/bin/sh,argv1=-c,argv2=touch%20" + started.string());
  desktop::AtspiDesktop desktop;

  expectReadThroughTheBus(desktop, application);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(std::filesystem::exists(started));
}

// A peer that answers on the socket, in another process: it must not be taken for the application.
constexpr const char* otherPeer = R"(
import sys
from gi.repository import Gio, GLib
kept = []
def accepted(server, connection):
    kept.append(connection)
    return True
server = Gio.DBusServer.new_sync(sys.argv[1], Gio.DBusServerFlags.NONE, Gio.dbus_generate_guid(), None, None)
server.connect("new-connection", accepted)
server.start()
GLib.MainLoop().run()
)";

TEST(DirectConnections, ASocketWhoseOtherEndIsAnotherProcessIsNotTaken) {
  TemporaryFolder folder("direct");
  const auto socket = folder / "other-peer";
  LaunchedApplication peer({"/usr/bin/python3", "-c", otherPeer, "unix:path=" + socket.string()}, folder / "peer.log");
  for (int wait = 0; wait < 500 && !std::filesystem::exists(socket); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(std::filesystem::exists(socket)) << "the other peer did not listen";
  BusPageApplication application(page(), "Gecko", 0);
  application.offerDirectConnection("unix:path=" + socket.string());
  desktop::AtspiDesktop desktop;

  expectReadThroughTheBus(desktop, application);
}

double secondsTaken(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What giving up on a socket that never speaks may cost a call, with a wide margin for a busy
// machine; waiting for its handshake to time out took 90 s.
constexpr double givingUpSeconds = 5;

TEST(DirectConnections, ASocketThatNeverSpeaksIsGivenUpOnAndNotTriedAgainUnderANewName) {
  TemporaryFolder folder("direct");
  SilentSocket silent(folder / "silent");
  desktop::AtspiDesktop desktop;
  {
    BusPageApplication application(page(), "Gecko", 0);
    application.offerDirectConnection(silent.address());
    EXPECT_LT(secondsTaken([&] { expectReadThroughTheBus(desktop, application); }), givingUpSeconds);
    EXPECT_EQ(silent.taken(), 1);
  }
  // The same process on the bus again, under a new name, offering the same socket or another.
  SilentSocket another(folder / "another");
  for (const SilentSocket* offered : {&silent, &another}) {
    BusPageApplication again(page(), "Gecko", 0);
    again.offerDirectConnection(offered->address());
    expectReadThroughTheBus(desktop, again);
  }
  EXPECT_EQ(silent.taken(), 1);
  EXPECT_EQ(another.taken(), 0);
}

// A read that is stopped while the handshake waits learns nothing of the application, which is
// not held to blame for it: the next read tries its socket again.
TEST(DirectConnections, AHandshakeEndedByAStopIsNotHeldAgainstTheApplication) {
  TemporaryFolder folder("direct");
  SilentSocket silent(folder / "silent");
  BusPageApplication application(page(), "Gecko", 0);
  application.offerDirectConnection(silent.address());
  desktop::AtspiDesktop desktop;

  std::stop_source stop;
  std::jthread stopper([&] {
    while (silent.taken() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop.request_stop();
  });
  {
    const desktop::ScopedCallLimit limit(desktop, {.deadline = Deadline::after(60), .stop = stop.get_token()});
    desktop.inspect(application.element(1));
  }
  expectReadThroughTheBus(desktop, application);
  EXPECT_EQ(silent.taken(), 2);
}

}  // namespace
}  // namespace tessaryn::testing
