#pragma once

#include "tessaryn/foundation/os/file_descriptor.hpp"
#include "tessaryn/platform/desktop/linux/bus/connection.hpp"

namespace tessaryn::desktop::bus {

/// One descriptor that is readable while any of the connections it watches has input from its
/// peer, and that stays the same while connections come and go: whoever waits between calls waits
/// on it beside its own descriptors, and drains the connections whenever it is readable
/// (`Connection::drain`). Nothing is read here, and a connection with no input costs no wake-up.
class ArrivalWatch {
 public:
  /// Without the kernel's readiness lists the descriptor is -1, and nothing is watched.
  ArrivalWatch();

  int descriptor() const { return lists_.get(); }
  /// Watches `connection` from now on; a closed one is not watched.
  void watch(const Connection& connection);
  /// Stops watching `connection`; called before it is closed or replaced, while its descriptor is
  /// still its own.
  void forget(const Connection& connection);

 private:
  FileDescriptor lists_;
};

}  // namespace tessaryn::desktop::bus
