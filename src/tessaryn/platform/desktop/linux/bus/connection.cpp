#include "tessaryn/platform/desktop/linux/bus/connection.hpp"

#include <sys/socket.h>
#include <systemd/sd-bus.h>

#include <utility>

#include "tessaryn/foundation/core/tessaryn_error.hpp"

namespace tessaryn::desktop::bus {

Connection Connection::start(const std::string& address, bool busClient) {
  sd_bus* bus = nullptr;
  if (sd_bus_new(&bus) < 0) throw TessarynError::configuration("The desktop bus could not be set up.");
  Connection connection(bus);
  if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, busClient ? 1 : 0) < 0 ||
      sd_bus_start(bus) < 0) {
    throw TessarynError::configuration("The desktop bus could not be reached.");
  }
  return connection;
}

Connection Connection::open(const std::string& address) { return start(address, true); }

Connection Connection::openDirect(const std::string& address) { return start(address, false); }

Connection::Connection(Connection&& other) noexcept
    : bus_(std::exchange(other.bus_, nullptr)), limit_(std::move(other.limit_)), route_(std::move(other.route_)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close();
    bus_ = std::exchange(other.bus_, nullptr);
    limit_ = std::move(other.limit_);
    route_ = std::move(other.route_);
  }
  return *this;
}

Connection::~Connection() { close(); }

// A flush would wait, without a bound of ours, for the handshake to end and for the peer to read.
void Connection::close() {
  if (bus_ != nullptr) sd_bus_close_unref(std::exchange(bus_, nullptr));
}

bool Connection::isOpen() const { return bus_ != nullptr && sd_bus_is_open(bus_) > 0; }

std::optional<int> Connection::peerProcess() const {
  if (bus_ == nullptr) return std::nullopt;
  const int socket = sd_bus_get_fd(bus_);
  struct ucred peer{};
  socklen_t size = sizeof(peer);
  if (socket < 0 || ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.pid <= 0) {
    return std::nullopt;
  }
  return peer.pid;
}

std::shared_ptr<Connection> Connection::routeOf(const std::string& destination) const {
  return route_ ? route_(destination) : nullptr;
}

}  // namespace tessaryn::desktop::bus
