#pragma once

#include <optional>
#include <string>

#include "tessaryn/platform/desktop/call_limit.hpp"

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

  /// What bounds the calls on this connection beside their own deadlines (see `CallBatch`).
  void limitCalls(const std::optional<CallLimit>& limit) { limit_ = limit; }
  const std::optional<CallLimit>& callLimit() const { return limit_; }

 private:
  explicit BusConnection(sd_bus* bus) : bus_(bus) {}

  sd_bus* bus_ = nullptr;
  std::optional<CallLimit> limit_;
};

}  // namespace tessaryn::desktop::bus
