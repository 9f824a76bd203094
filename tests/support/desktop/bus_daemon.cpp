#include "support/desktop/bus_daemon.hpp"

#include <signal.h>
#include <systemd/sd-bus.h>

#include <filesystem>

#include "support/desktop/live_desktop.hpp"

namespace tessaryn::testing {
namespace {

constexpr const char* daemonProgram = "/usr/bin/dbus-daemon";
constexpr const char* registryProgram = "/usr/libexec/at-spi2-registryd";
constexpr const char* registryName = "org.a11y.atspi.Registry";
// How long the daemon may take to say that it listens, on a busy machine.
constexpr double startSeconds = 30;

// Anyone may connect, own any name and send anything, as on a desktop's accessibility bus.
std::string configurationOf(const std::string& address) {
  return R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <listen>)" +
         address +
         R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
}

ProcessEnvironment environmentIn(const TemporaryFolder& folder) {
  return {{"PATH", "/usr/bin:/bin"}, {"HOME", folder.path().string()}, {"LANG", "C.UTF-8"}};
}

// A client of the bus at `address`; null when it cannot connect.
sd_bus* connectTo(const std::string& address) {
  sd_bus* bus = nullptr;
  const bool connected = sd_bus_new(&bus) >= 0 && sd_bus_set_address(bus, address.c_str()) >= 0 &&
                         sd_bus_set_bus_client(bus, 1) >= 0 && sd_bus_start(bus) >= 0;
  if (connected) return bus;
  sd_bus_flush_close_unref(bus);
  return nullptr;
}

// Whether `name` has an owner on the bus, as the daemon answers.
bool hasOwner(sd_bus* bus, const char* name) {
  int owned = 0;
  sd_bus_message* reply = nullptr;
  const bool hasIt = sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                        "NameHasOwner", nullptr, &reply, "s", name) >= 0 &&
                     sd_bus_message_read(reply, "b", &owned) >= 0 && owned != 0;
  sd_bus_message_unref(reply);
  return hasIt;
}

// A daemon that says nothing in time, or ends first, did not come up.
bool saysItListens(ChildProcessSession& daemon) {
  try {
    return daemon.readLine(Deadline::after(startSeconds)).has_value();
  } catch (const ChildProcessError&) {
    return false;
  }
}

}  // namespace

BusDaemon::BusDaemon(Kind kind)
    : kind_(kind),
      folder_("bus-daemon"),
      address_("unix:path=" + (folder_ / "bus").string()),
      joiningAddress_("unix:path=" + (folder_ / "joining").string()) {
  writeFixtureFile(folder_ / "bus.conf", configurationOf(joiningAddress_));
  start();
}

BusDaemon::~BusDaemon() { end(); }

// The daemon prints its address once it listens. A daemon that was killed leaves its socket behind.
bool BusDaemon::start() {
  if (daemon_) return true;
  std::error_code ignored;
  std::filesystem::remove(folder_ / "joining", ignored);
  ChildCommand command{
      .executable = daemonProgram,
      .arguments = {"--nofork", "--nosyslog", "--print-address", "--config-file=" + (folder_ / "bus.conf").string()},
      .environment = environmentIn(folder_),
      .workingFolder = folder_.path()};
  daemon_.emplace(command);
  if (!saysItListens(*daemon_)) {
    end();
    return false;
  }
  return kind_ == Kind::session || startRegistry();
}

// A client connects to the socket that its path names at the time, so the socket, moved to the
// other path, takes the clients of that path from then on.
bool BusDaemon::open() {
  std::error_code error;
  std::filesystem::rename(folder_ / "joining", folder_ / "bus", error);
  return !error;
}

void BusDaemon::end() {
  if (daemon_) {
    ::kill(daemon_->pid(), SIGKILL);
    daemon_->stop();
    daemon_.reset();
  }
  endRegistry();
}

// One client asks for the registry, and connects before the registry does: the daemon gives the
// same unique names, in the same order, each time it starts, to the clients that then join.
bool BusDaemon::startRegistry() {
  sd_bus* asking = connectTo(joiningAddress_);
  if (asking == nullptr) return false;
  auto environment = environmentIn(folder_);
  environment["AT_SPI_BUS_ADDRESS"] = joiningAddress_;
  registry_.emplace(ChildCommand{
      .executable = registryProgram, .arguments = {}, .environment = environment, .workingFolder = folder_.path()});
  const bool listed = waitUntil([&] { return hasOwner(asking, registryName); }, startSeconds);
  sd_bus_flush_close_unref(asking);
  return listed;
}

void BusDaemon::endRegistry() {
  if (!registry_) return;
  registry_->stop();
  registry_.reset();
}

}  // namespace tessaryn::testing
