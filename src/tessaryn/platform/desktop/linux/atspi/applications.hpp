#pragma once

#include <optional>

#include "tessaryn/platform/desktop/element.hpp"
#include "tessaryn/platform/desktop/linux/atspi/connections.hpp"

namespace tessaryn::desktop::atspi {

/// The applications on the accessibility bus, as its registry lists them.
class Applications {
 public:
  explicit Applications(Connections& connections) : connections_(connections) {}

  /// The root of the application whose connection belongs to process `pid`, as the bus itself
  /// tells of each connection, under one call's deadline; nothing when none does.
  std::optional<Element> withPid(int pid);

 private:
  Connections& connections_;
};

}  // namespace tessaryn::desktop::atspi
