#include "tessaryn/platform/desktop/linux/bus/connection.hpp"

#include <sys/socket.h>
#include <systemd/sd-bus.h>

#include <utility>

#include "tessaryn/foundation/core/tessaryn_error.hpp"

namespace tessaryn::desktop::bus {

BusConnection BusConnection::start(const std::string& address, bool busClient) {
  sd_bus* bus = nullptr;
  if (sd_bus_new(&bus) < 0) throw TessarynError::configuration("The desktop bus could not be set up.");
  BusConnection connection(bus);
  if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, busClient ? 1 : 0) < 0 ||
      sd_bus_start(bus) < 0) {
    throw TessarynError::configuration("The desktop bus could not be reached.");
  }
  return connection;
}

BusConnection BusConnection::open(const std::string& address) { return start(address, true); }

BusConnection BusConnection::openDirect(const std::string& address) { return start(address, false); }

BusConnection::BusConnection(BusConnection&& other) noexcept
    : bus_(std::exchange(other.bus_, nullptr)), limit_(std::move(other.limit_)), route_(std::move(other.route_)) {}

BusConnection& BusConnection::operator=(BusConnection&& other) noexcept {
  if (this != &other) {
    if (bus_ != nullptr) sd_bus_flush_close_unref(bus_);
    bus_ = std::exchange(other.bus_, nullptr);
    limit_ = std::move(other.limit_);
    route_ = std::move(other.route_);
  }
  return *this;
}

BusConnection::~BusConnection() { close(); }

void BusConnection::close() {
  if (bus_ != nullptr) sd_bus_flush_close_unref(std::exchange(bus_, nullptr));
}

bool BusConnection::isOpen() const { return bus_ != nullptr && sd_bus_is_open(bus_) > 0; }

std::optional<int> BusConnection::peerProcess() const {
  if (bus_ == nullptr) return std::nullopt;
  const int socket = sd_bus_get_fd(bus_);
  struct ucred peer{};
  socklen_t size = sizeof(peer);
  if (socket < 0 || ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.pid <= 0) {
    return std::nullopt;
  }
  return peer.pid;
}

BusConnection& BusConnection::connectionTo(const std::string& destination) {
  BusConnection* direct = route_ ? route_(destination) : nullptr;
  return direct != nullptr ? *direct : *this;
}

}  // namespace tessaryn::desktop::bus
