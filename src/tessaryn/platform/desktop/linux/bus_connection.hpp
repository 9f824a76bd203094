#pragma once

#include <string>

struct sd_bus;

namespace tessaryn::desktop::bus {

/// One connection to a D-Bus bus, closed with the object.
class BusConnection {
 public:
  /// Connects to the bus at `address` ("unix:path=/run/user/0/bus") as a client. Throws
  /// `TessarynError` when the bus cannot be reached.
  static BusConnection open(const std::string& address);

  BusConnection() = default;
  BusConnection(BusConnection&& other) noexcept;
  BusConnection& operator=(BusConnection&& other) noexcept;
  BusConnection(const BusConnection&) = delete;
  BusConnection& operator=(const BusConnection&) = delete;
  ~BusConnection();

  sd_bus* get() const { return bus_; }
  bool isOpen() const;

 private:
  explicit BusConnection(sd_bus* bus) : bus_(bus) {}

  sd_bus* bus_ = nullptr;
};

}  // namespace tessaryn::desktop::bus
