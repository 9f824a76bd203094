#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessaryn::desktop::bus {

/// Which of the bytes that a peer sends a client of the bus may pass on to the bus library, which
/// takes a message into memory whole, however long its header says it is, before anyone can look at
/// it. First come the lines of the handshake, up to the one that accepts the client ("OK …"); then
/// whole messages, each passed only once its fixed header (16 bytes: the byte order, the length of
/// its body and that of its header's fields) declares at most `longestMessage` bytes. A message
/// declared longer, a header that names no byte order, or a handshake that runs on too long refuses
/// the stream: nothing more of it passes.
class MessageFraming {
 public:
  /// The most bytes the handshake's lines may take; a server's are a few short lines.
  static constexpr std::size_t longestHandshake = 4096;

  explicit MessageFraming(std::size_t longestMessage) : longestMessage_(longestMessage) {}

  /// Appends to `passing` what may pass of `bytes`, which follow the bytes given before. A header
  /// cut between two calls is held until it is whole.
  void take(std::string_view bytes, std::string& passing);
  bool isRefused() const { return refused_; }

 private:
  static constexpr std::size_t headerBytes = 16;

  std::size_t takeHandshake(std::string_view bytes, std::string& passing);
  std::size_t takeHeader(std::string_view bytes, std::string& passing);
  std::size_t takeBody(std::string_view bytes, std::string& passing);

  enum class Part { handshake, header, body };

  std::size_t longestMessage_;
  Part part_ = Part::handshake;
  bool refused_ = false;
  std::size_t handshakeBytes_ = 0;
  /// The first bytes of the handshake's line under way, enough to tell the line that accepts.
  std::string lineStart_;
  std::array<char, headerBytes> header_{};
  std::size_t headerHeld_ = 0;
  std::uint64_t bodyLeft_ = 0;
};

}  // namespace tessaryn::desktop::bus
