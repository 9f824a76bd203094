#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>

#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/platform/desktop/call_limit.hpp"
#include "tessaryn/platform/desktop/linux/bus/connection.hpp"

namespace tessaryn::desktop::atspi {

/// Connections of their own to the applications on the accessibility bus, made when a call to one
/// is first queued. An application that offers one (the address that "GetApplicationBusAddress"
/// answers) is asked there directly, where the bus would pass every question and every answer on
/// through its daemon: a read of a long page takes about half the time. The address is the
/// application's to give, so only a socket of this computer is taken ("unix:path=" or
/// "unix:abstract=", never an address that starts a program or crosses the network), and only when
/// the process at its other end is the one that owns the application's name on the bus. An
/// application that offers none, or none that passes, is asked through the bus, as are
/// calls to anything but an application.
class DirectConnections {
 public:
  /// At most this many connections are kept open; the longest open is closed to make room.
  static constexpr std::size_t maximumOpen = 8;

  /// The application `busName`'s own connection, for a call that `bus` would carry; nothing when
  /// it has none that may be used. `deadline` bounds the questions that make a new one.
  bus::Connection* to(bus::Connection& bus, const std::string& busName, Deadline deadline);
  /// Closes and forgets every connection, as when the bus itself is made again.
  void clear();
  /// Bounds the calls on every connection as on the bus (see `Connections::limitCalls`).
  void limitCalls(const std::optional<CallLimit>& limit);

 private:
  std::optional<bus::Connection> open(bus::Connection& bus, const std::string& busName, Deadline deadline);
  void makeRoom();

  // Kept for the life of the desktop, so that a batch of calls under way never holds a connection
  // that went away: a connection closed to make room is closed in place.
  std::map<std::string, std::optional<bus::Connection>> connections_;
  std::deque<std::string> openOrder_;
};

/// Whether an address that an application gave names a socket of this computer, and nothing else.
bool isLocalSocketAddress(const std::string& address);

}  // namespace tessaryn::desktop::atspi
