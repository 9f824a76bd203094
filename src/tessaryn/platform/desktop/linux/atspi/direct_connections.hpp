#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/platform/desktop/call_limit.hpp"
#include "tessaryn/platform/desktop/linux/atspi/failed_peers.hpp"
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
///
/// Making a connection (the questions on the bus, the connect, the handshake and a first answer)
/// waits no longer than `settingUpSeconds`, the deadline given and the bus's call limit (a stop ends
/// it at once), and one that fails is dropped without waiting on its peer. An application
/// whose connection failed is not tried again for a while, under any name (`FailedPeers`). What is
/// kept is bounded: the connections open and the names remembered.
class DirectConnections {
 public:
  /// At most this many connections are kept open; the longest open is closed to make room.
  static constexpr std::size_t maximumOpen = 8;
  /// At most this many names are remembered with what they offered; the first learnt is forgotten
  /// first, and asked again when it comes back.
  static constexpr std::size_t maximumNames = 256;
  /// An application on this computer answers at once on its own socket; the call that needed the
  /// connection keeps the rest of its time to be answered through the bus instead.
  static constexpr double settingUpSeconds = 0.5;

  /// The application `busName`'s own connection, for a call that `bus` would carry; nothing when
  /// it has none that may be used. `deadline` bounds the questions that make a new one.
  std::shared_ptr<bus::Connection> to(bus::Connection& bus, const std::string& busName, Deadline deadline);
  /// Closes and forgets every connection, as when the bus itself is made again.
  void clear();
  /// Bounds the calls on every connection as on the bus (see `Connections::limitCalls`).
  void limitCalls(const std::optional<CallLimit>& limit);

 private:
  void learn(bus::Connection& bus, const std::string& busName, Deadline deadline);
  std::shared_ptr<bus::Connection> open(bus::Connection& bus, const std::string& busName, Deadline deadline);
  std::shared_ptr<bus::Connection> connect(bus::Connection& bus, const std::string& busName, const std::string& address,
                                           std::uint32_t owner, Deadline deadline);
  void forgetOldestNames();
  void makeRoom();

  /// Each name learnt, with its connection, or nothing when it has none that may be used. A batch
  /// of calls under way holds the connections it uses, so one let go of here stays valid, closed.
  std::map<std::string, std::shared_ptr<bus::Connection>> names_;
  std::deque<std::string> learnOrder_;
  std::deque<std::string> openOrder_;
  FailedPeers failed_;
};

/// Whether an address that an application gave names a socket of this computer, and nothing else.
bool isLocalSocketAddress(const std::string& address);

}  // namespace tessaryn::desktop::atspi
