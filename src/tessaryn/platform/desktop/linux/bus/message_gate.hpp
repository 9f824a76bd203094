#pragma once

#include <poll.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/platform/desktop/linux/bus/message_framing.hpp"

namespace tessaryn::desktop::bus {

/// A gate between a connected socket and the bus library, which reads from the gate instead of the
/// socket. Whoever drives the library pumps the gate before each time it lets the library process
/// what came in (`pump`), and waits for what the gate waits for (`waitingFor`): the gate reads what
/// the peer sent and passes on only what `MessageFraming` lets through, so that no message declared
/// longer than `longestMessage` ever reaches the library; the calls whose answers it dropped are
/// for whoever waits on them to take (`takeDroppedReplies`). A stream refused, or descriptors passed
/// along (the peers spoken to pass none, and the library agrees to none), end the gate: the socket
/// is shut in both directions, without waiting on the peer, and the library reads what passed and
/// then the end of the stream, as from a peer that went away; so it does when the peer closes its
/// end. What the library sends goes to the socket itself, not through the gate.
class MessageGate {
 public:
  /// Takes `socket`, a connected stream socket of this computer that does not block. Throws
  /// `TessarynError` when the gate cannot be set up; `socket` is then closed.
  MessageGate(int socket, std::size_t longestMessage);
  MessageGate(const MessageGate&) = delete;
  MessageGate& operator=(const MessageGate&) = delete;
  /// Closes the gate's descriptors; the library's stay the library's.
  ~MessageGate();

  /// The socket, for the gate's owner to ask of it; the gate keeps it.
  int socket() const { return socket_; }
  /// The descriptor for the library to read from, and a new one of the socket for it to write to;
  /// both become the library's to close. The output is -1 when it cannot be made.
  int takeLibraryInput();
  int takeLibraryOutput() const;

  /// Passes on what the peer has sent, as far as the library's side takes it, without waiting;
  /// answers the bytes read from the socket, those dropped included.
  std::size_t pump();
  /// What to wait for before pumping again: the library's side to take more while the gate holds
  /// what it would not yet take, else the peer to send more; nothing once the gate has ended.
  std::optional<pollfd> waitingFor() const;
  /// Whether the gate refused what the peer sent, and so ended the connection.
  bool hasRefused() const { return refused_; }
  /// Bytes passed on so far: a bound on what the messages the library holds can weigh.
  std::uint64_t bytesPassed() const { return passed_; }
  /// The serials of the calls whose answers were dropped since they were last taken: the library
  /// never sees those answers, so nothing else ends the calls.
  std::vector<std::uint32_t> takeDroppedReplies() { return framing_.takeDroppedReplies(); }
  /// The most that one pump reads.
  static constexpr std::size_t longestPump = std::size_t{256} * 1024;

 private:
  /// What the gate reads from the socket at once.
  static constexpr std::size_t chunkBytes = 4096;

  bool passPending();
  std::size_t receive();
  void end(bool refused);

  int socket_ = -1;
  int libraryInput_ = -1;  ///< Until the library takes it.
  int gateEnd_ = -1;       ///< The gate's end of the pair whose other end the library reads.
  MessageFraming framing_;
  std::string pending_;  ///< What passed the framing and the library's side has not yet taken.
  std::size_t pendingTaken_ = 0;
  std::array<char, chunkBytes> chunk_{};
  bool ended_ = false;
  bool refused_ = false;
  std::uint64_t passed_ = 0;
};

}  // namespace tessaryn::desktop::bus
