#include "tessaryn/platform/desktop/linux/bus/connection.hpp"

#include <sys/socket.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <utility>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/platform/desktop/linux/bus/socket_address.hpp"

namespace tessaryn::desktop::bus {

// The library reads from the gate and writes to the socket, and negotiates no passing of
// descriptors, which the gate refuses.
Connection Connection::startGated(const std::string& address, bool busClient, std::size_t longestMessage) {
  const auto socketAddress = unixSocketOf(address);
  if (!socketAddress) throw TessarynError::configuration("The desktop bus could not be reached.");
  const int socket = connectToUnixSocket(*socketAddress);
  if (socket < 0) throw TessarynError::configuration("The desktop bus could not be reached.");
  auto gate = std::make_unique<MessageGate>(socket, longestMessage);
  sd_bus* bus = nullptr;
  if (sd_bus_new(&bus) < 0) throw TessarynError::configuration("The desktop bus could not be set up.");
  Connection connection(bus);
  connection.gate_ = std::move(gate);
  const int input = connection.gate_->takeLibraryInput();
  const int output = connection.gate_->takeLibraryOutput();
  connection.libraryInput_ = input;
  connection.libraryOutput_ = output;
  if (output < 0 || sd_bus_set_fd(bus, input, output) < 0) {
    ::close(input);
    if (output >= 0) ::close(output);
    throw TessarynError::configuration("The desktop bus could not be set up.");
  }
  if (sd_bus_negotiate_fds(bus, 0) < 0 || sd_bus_set_bus_client(bus, busClient ? 1 : 0) < 0 || sd_bus_start(bus) < 0) {
    throw TessarynError::configuration("The desktop bus could not be reached.");
  }
  return connection;
}

Connection Connection::open(const std::string& address, std::size_t longestMessage) {
  return startGated(address, true, longestMessage);
}

Connection Connection::openDirect(const std::string& address, std::size_t longestMessage) {
  return startGated(address, false, longestMessage);
}

Connection::Connection(Connection&& other) noexcept
    : bus_(std::exchange(other.bus_, nullptr)),
      gate_(std::move(other.gate_)),
      libraryInput_(other.libraryInput_),
      libraryOutput_(other.libraryOutput_),
      limit_(std::move(other.limit_)),
      route_(std::move(other.route_)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close();
    bus_ = std::exchange(other.bus_, nullptr);
    gate_ = std::move(other.gate_);
    libraryInput_ = other.libraryInput_;
    libraryOutput_ = other.libraryOutput_;
    limit_ = std::move(other.limit_);
    route_ = std::move(other.route_);
  }
  return *this;
}

Connection::~Connection() { close(); }

// A flush would wait, without a bound of ours, for the handshake to end and for the peer to read.
void Connection::close() {
  if (bus_ != nullptr) sd_bus_close_unref(std::exchange(bus_, nullptr));
  gate_.reset();
}

bool Connection::isOpen() const {
  return bus_ != nullptr && sd_bus_is_open(bus_) > 0 && !(gate_ && gate_->hasRefused());
}

// The library's descriptors are its own until it closes, when it is no longer open.
std::optional<std::array<pollfd, 2>> Connection::pollDescriptors(short events) const {
  if (bus_ == nullptr || sd_bus_is_open(bus_) <= 0) return std::nullopt;
  if (!gate_) {
    const int socket = sd_bus_get_fd(bus_);
    if (socket < 0) return std::nullopt;
    return std::array{pollfd{.fd = socket, .events = events, .revents = 0},
                      pollfd{.fd = -1, .events = 0, .revents = 0}};
  }
  // Once the gate has ended, what is left to read is in the library's side.
  const pollfd input = gate_->waitingFor().value_or(pollfd{.fd = libraryInput_, .events = POLLIN, .revents = 0});
  return std::array{input, pollfd{.fd = libraryOutput_, .events = static_cast<short>(events & POLLOUT), .revents = 0}};
}

// What the library takes in is handled before the gate passes more, so that it never holds more
// than one pump passed.
void Connection::drain() {
  std::size_t drained = 0;
  while (bus_ != nullptr && drained < longestDrain) {
    const std::size_t pumped = gate_ ? gate_->pump() : 0;
    while (bus_ != nullptr && sd_bus_process(bus_, nullptr) > 0) {
    }
    takeDroppedReplies();
    if (pumped == 0) return;
    drained += pumped;
  }
}

int Connection::inputDescriptor() const {
  if (bus_ == nullptr) return -1;
  return gate_ ? gate_->socket() : sd_bus_get_fd(bus_);
}

std::optional<int> Connection::peerProcess() const {
  if (bus_ == nullptr) return std::nullopt;
  const int socket = gate_ ? gate_->socket() : sd_bus_get_fd(bus_);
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
