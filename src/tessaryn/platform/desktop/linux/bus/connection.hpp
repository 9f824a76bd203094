#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tessaryn/platform/desktop/call_limit.hpp"

struct sd_bus;

namespace tessaryn::desktop::bus {

/// Whether a name is one that the bus gave a connection (":1.42"): it names that connection for
/// the life of the bus, and is never given to another. Any other name is a well-known one, which
/// whoever owns it at the time answers.
inline bool isUniqueName(std::string_view busName) { return busName.starts_with(':'); }

/// The bus itself, which tells who owns a name and which process is behind a connection.
inline constexpr const char* daemonName = "org.freedesktop.DBus";
inline constexpr const char* daemonPath = "/org/freedesktop/DBus";

/// One connection to a D-Bus bus, closed with the object. Nothing here waits on the other end: a
/// connection is closed without sending what is still queued, so that a peer that stopped reading,
/// or never finished the handshake, cannot hold whoever closes it.
class Connection {
 public:
  /// Connects to the bus at `address` ("unix:path=/run/user/0/bus") as a client. Throws
  /// `TessarynError` when the bus cannot be reached.
  static Connection open(const std::string& address);
  /// Connects to one application at `address` as its peer, with no bus between. Throws
  /// `TessarynError` when it cannot be reached.
  static Connection openDirect(const std::string& address);

  Connection() = default;
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  sd_bus* get() const { return bus_; }
  bool isOpen() const;
  /// Closes the connection at once, dropping what was not yet sent; the object stays, closed, and
  /// every call on it fails.
  void close();

  /// What bounds the calls on this connection beside their own deadlines (see `CallBatch`).
  void limitCalls(const std::optional<CallLimit>& limit) { limit_ = limit; }
  const std::optional<CallLimit>& callLimit() const { return limit_; }

  /// The process at the other end of the socket, as the kernel tells it; nothing when it cannot.
  std::optional<int> peerProcess() const;

  /// Gives, for a call's destination, a connection of its own to that application to take instead
  /// of this one, or nothing. Whoever sends a call on it holds it until the answer is in, so that a
  /// connection the route lets go of stays valid, closed, for the calls still under way.
  using Route = std::function<std::shared_ptr<Connection>(const std::string& destination)>;
  void routeCalls(Route route) { route_ = std::move(route); }
  /// The connection of its own that calls to `destination` go through; nothing when they go
  /// through this one.
  std::shared_ptr<Connection> routeOf(const std::string& destination) const;

 private:
  explicit Connection(sd_bus* bus) : bus_(bus) {}
  static Connection start(const std::string& address, bool busClient);

  sd_bus* bus_ = nullptr;
  std::optional<CallLimit> limit_;
  Route route_;
};

}  // namespace tessaryn::desktop::bus
