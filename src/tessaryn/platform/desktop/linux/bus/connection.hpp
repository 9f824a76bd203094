#pragma once

#include <poll.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/platform/desktop/call_limit.hpp"
#include "tessaryn/platform/desktop/linux/bus/message_gate.hpp"

struct sd_bus;

namespace tessaryn::desktop::bus {

/// Whether a name is one that the bus gave a connection (":1.42"): it names that connection for
/// the life of the bus, and is never given to another. Any other name is a well-known one, which
/// whoever owns it at the time answers.
inline bool isUniqueName(std::string_view busName) { return busName.starts_with(':'); }

/// The bus itself, which tells who owns a name and which process is behind a connection.
inline constexpr const char* daemonName = "org.freedesktop.DBus";
inline constexpr const char* daemonPath = "/org/freedesktop/DBus";

/// The longest message the desktop takes from the session bus or the system bus, which it asks only
/// for a property or a few fields of a session: their answers take a few hundred bytes, and a
/// mebibyte leaves room for any honest one. Any client of such a bus may send the desktop a message
/// as long as the bus allows, over a hundred mebibytes; a longer one than this is refused unread.
inline constexpr std::size_t longestServiceMessage = std::size_t{1} << 20;

/// One connection to a D-Bus bus, closed with the object. Nothing here waits on the other end: a
/// connection is closed without sending what is still queued, so that a peer that stopped reading,
/// or never finished the handshake, cannot hold whoever closes it.
///
/// The bus library takes every message into memory whole before anyone can look at it, however long
/// its peer declares it. So every connection reads through a `MessageGate`, which drops a message
/// declared longer than the bound before any of it reaches the library: a call it answered gets no
/// answer (`takeDroppedReplies` tells which), and the messages after it come as before. A stream
/// whose messages cannot be told apart, or that passes descriptors, ends the connection: its calls
/// under way fail, and it is no longer open. Whoever processes what comes in on such a connection
/// pumps it first (`pump`).
class Connection {
 public:
  /// Connects to the bus at `address` ("unix:path=/run/user/0/bus"), which must name a socket of
  /// this computer (see `unixSocketOf`), as a client, taking no message of more than
  /// `longestMessage` bytes. Throws `TessarynError` when the bus cannot be reached.
  static Connection open(const std::string& address, std::size_t longestMessage);
  /// Connects to one application at `address`, a socket of this computer, as its peer, with no bus
  /// between, taking no message of more than `longestMessage` bytes. Throws `TessarynError` when it
  /// cannot be reached.
  static Connection openDirect(const std::string& address, std::size_t longestMessage);

  Connection() = default;
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  sd_bus* get() const { return bus_; }
  /// Whether the connection is open and its peer has sent nothing refused.
  bool isOpen() const;
  /// Passes on what the peer has sent through the gate, without waiting; whoever lets the library
  /// process what came in (`sd_bus_process`) pumps first. Nothing happens without a gate.
  void pump() {
    if (gate_) gate_->pump();
  }
  /// What to poll before pumping and processing again, for the bus library's `events`
  /// (`sd_bus_get_events`): what the gate waits for, or the descriptor the library reads from,
  /// and the one it writes to. Nothing when the connection is closed.
  std::optional<std::array<pollfd, 2>> pollDescriptors(short events) const;
  /// Between calls, when nothing waits for what comes in: reads what the peer sent, without
  /// waiting and up to `longestDrain` bytes, and lets the library handle it, which drops answers to
  /// calls that ended and signals nobody asked for; the serials of dropped answers go too. Whoever
  /// waits between calls drains each time the connection has input (`inputDescriptor`), so that
  /// what another client sends meanwhile never piles up ahead of the answers to the next calls.
  void drain();
  /// The most that one drain reads: a few pumps, so that whoever drains soon gets back to its own.
  static constexpr std::size_t longestDrain = 4 * MessageGate::longestPump;
  /// The descriptor that becomes readable when the peer sends something; -1 when closed.
  int inputDescriptor() const;
  /// Bytes that the peer has sent through the gate so far; 0 without a gate.
  std::uint64_t bytesReceived() const { return gate_ ? gate_->bytesPassed() : 0; }
  /// The serials of the calls on this connection whose answers the gate dropped since they were
  /// last taken, for whoever waits on those calls to end them: no answer to them will come.
  std::vector<std::uint32_t> takeDroppedReplies() {
    return gate_ ? gate_->takeDroppedReplies() : std::vector<std::uint32_t>{};
  }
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
  static Connection startGated(const std::string& address, bool busClient, std::size_t longestMessage);

  sd_bus* bus_ = nullptr;
  /// Closed after the library, whose descriptors are its own.
  std::unique_ptr<MessageGate> gate_;
  /// What the library reads from and writes to behind a gate.
  int libraryInput_ = -1;
  int libraryOutput_ = -1;
  std::optional<CallLimit> limit_;
  Route route_;
};

}  // namespace tessaryn::desktop::bus
