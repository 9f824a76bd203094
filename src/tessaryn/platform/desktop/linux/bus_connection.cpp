#include "tessaryn/platform/desktop/linux/bus_connection.hpp"

#include <systemd/sd-bus.h>

#include <utility>

#include "tessaryn/foundation/core/tessaryn_error.hpp"

namespace tessaryn::desktop::bus {

BusConnection BusConnection::open(const std::string& address) {
  sd_bus* bus = nullptr;
  if (sd_bus_new(&bus) < 0) throw TessarynError::configuration("The desktop bus could not be set up.");
  BusConnection connection(bus);
  if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_start(bus) < 0) {
    throw TessarynError::configuration("The desktop bus could not be reached.");
  }
  return connection;
}

BusConnection::BusConnection(BusConnection&& other) noexcept
    : bus_(std::exchange(other.bus_, nullptr)), limit_(std::move(other.limit_)) {}

BusConnection& BusConnection::operator=(BusConnection&& other) noexcept {
  if (this != &other) {
    if (bus_ != nullptr) sd_bus_flush_close_unref(bus_);
    bus_ = std::exchange(other.bus_, nullptr);
    limit_ = std::move(other.limit_);
  }
  return *this;
}

BusConnection::~BusConnection() {
  if (bus_ != nullptr) sd_bus_flush_close_unref(bus_);
}

bool BusConnection::isOpen() const { return bus_ != nullptr && sd_bus_is_open(bus_) > 0; }

}  // namespace tessaryn::desktop::bus
