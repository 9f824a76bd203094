#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessaryn::desktop::bus {

/// The bytes that open every message and declare its length: its byte order, type, flags and
/// version, the length of its body, its serial and the length of its header's fields.
inline constexpr std::size_t fixedHeaderBytes = 16;

/// Which of the bytes that a peer sends a client of the bus may pass on to the bus library, which
/// takes a message into memory whole, however long its header says it is, before anyone can look at
/// it. First come the lines of the handshake, up to the one that accepts the client ("OK …"); then
/// whole messages, each passed only once its fixed header (16 bytes: the byte order, the type, the
/// length of its body and that of its header's fields) declares at most `longestMessage` bytes. A
/// message declared longer is dropped unread and the messages after it pass, so that any other
/// client of a bus that sends one to us cuts nothing off. When the dropped message is an answer (a
/// method return or an error) whose header fields take at most `longestHeldFields`, those fields are
/// held to learn which call it answered (`takeDroppedReplies`); nothing else will answer that call.
/// A header that names no byte order, after which nothing can tell where a message ends, or a
/// handshake that runs on too long refuses the stream: nothing more of it passes.
class MessageFraming {
 public:
  /// The most bytes the handshake's lines may take; a server's are a few short lines.
  static constexpr std::size_t longestHandshake = 4096;
  /// The most bytes of a dropped answer's header fields held to find the call it answered; the
  /// fields of an answer are a few short names and numbers.
  static constexpr std::size_t longestHeldFields = 4096;
  /// The most serials of dropped answers kept until they are taken; the calls of any more wait out
  /// their own deadlines.
  static constexpr std::size_t mostDroppedReplies = 64;

  explicit MessageFraming(std::size_t longestMessage) : longestMessage_(longestMessage) {}

  /// Appends to `passing` what may pass of `bytes`, which follow the bytes given before. A header
  /// cut between two calls is held until it is whole.
  void take(std::string_view bytes, std::string& passing);
  bool isRefused() const { return refused_; }
  /// Messages dropped for being declared longer than `longestMessage`.
  std::uint64_t droppedMessages() const { return dropped_; }
  /// The serials of the calls whose answers were dropped since they were last taken, in the order
  /// the answers came.
  std::vector<std::uint32_t> takeDroppedReplies() { return std::exchange(droppedReplies_, {}); }

 private:
  std::size_t takeHandshake(std::string_view bytes, std::string& passing);
  std::size_t takeHeader(std::string_view bytes, std::string& passing);
  std::size_t takeBody(std::string_view bytes, std::string& passing);
  std::size_t holdDroppedFields(std::string_view bytes);
  std::size_t dropBody(std::string_view bytes);

  enum class Part { handshake, header, body, droppedFields, droppedBody };

  std::size_t longestMessage_;
  Part part_ = Part::handshake;
  bool refused_ = false;
  std::size_t handshakeBytes_ = 0;
  /// The first bytes of the handshake's line under way, enough to tell the line that accepts.
  std::string lineStart_;
  std::array<char, fixedHeaderBytes> header_{};
  std::size_t headerHeld_ = 0;
  std::uint64_t bodyLeft_ = 0;
  std::uint64_t dropped_ = 0;
  /// The header fields of the dropped answer under way, and how many of them are still to come.
  std::string droppedFields_;
  std::size_t droppedFieldsLeft_ = 0;
  std::vector<std::uint32_t> droppedReplies_;
};

}  // namespace tessaryn::desktop::bus
