#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

struct sd_bus;

namespace tessaryn::testing {

/// A client of a bus of its own, as any other program on the desktop may be, that sends other
/// connections messages as long as the bus lets it.
class HostileBusClient {
 public:
  /// Connects to the bus at `address`; a test fails when it cannot.
  explicit HostileBusClient(const std::string& address);
  HostileBusClient(const HostileBusClient&) = delete;
  HostileBusClient& operator=(const HostileBusClient&) = delete;
  ~HostileBusClient();

  /// The unique names of the connections that process `pid` holds on the bus, this client's own
  /// left out.
  std::vector<std::string> connectionsOf(pid_t pid);
  /// Sends `destination` a signal that carries `bytes` of text, and waits until the bus has taken
  /// it and queued it for `destination`. Answers whether it did.
  bool send(const std::string& destination, std::size_t bytes);

 private:
  pid_t processOf(const char* name);

  sd_bus* bus_ = nullptr;
};

}  // namespace tessaryn::testing
