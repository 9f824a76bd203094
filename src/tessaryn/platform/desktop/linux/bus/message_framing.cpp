#include "tessaryn/platform/desktop/linux/bus/message_framing.hpp"

#include <algorithm>
#include <cstring>
#include <optional>

namespace tessaryn::desktop::bus {

namespace {

constexpr std::string_view acceptingLine = "OK ";

std::uint32_t numberAt(const std::array<char, 16>& header, std::size_t offset, bool littleEndian) {
  std::uint32_t number = 0;
  for (std::size_t at = 0; at < 4; ++at) {
    const auto byte = static_cast<std::uint8_t>(header[offset + (littleEndian ? 3 - at : at)]);
    number = number << 8 | byte;
  }
  return number;
}

// The bytes of a whole message that its fixed header declares, the header included: the header's
// fields are padded to a multiple of 8 before the body. Nothing for a header that names no byte
// order.
std::optional<std::uint64_t> declaredBytes(const std::array<char, 16>& header) {
  if (header[0] != 'l' && header[0] != 'B') return std::nullopt;
  const bool littleEndian = header[0] == 'l';
  const std::uint64_t body = numberAt(header, 4, littleEndian);
  const std::uint64_t fields = numberAt(header, 12, littleEndian);
  return header.size() + (fields + 7) / 8 * 8 + body;
}

}  // namespace

void MessageFraming::take(std::string_view bytes, std::string& passing) {
  while (!bytes.empty() && !refused_) {
    std::size_t used = 0;
    switch (part_) {
      case Part::handshake:
        used = takeHandshake(bytes, passing);
        break;
      case Part::header:
        used = takeHeader(bytes, passing);
        break;
      case Part::body:
        used = takeBody(bytes, passing);
        break;
    }
    bytes.remove_prefix(used);
  }
}

// A line passes as it comes; the one that accepts the client ends the handshake.
std::size_t MessageFraming::takeHandshake(std::string_view bytes, std::string& passing) {
  const auto end = bytes.find('\n');
  const std::size_t used = end == std::string_view::npos ? bytes.size() : end + 1;
  if (used > longestHandshake - handshakeBytes_) {
    passing.append(bytes.substr(0, longestHandshake - handshakeBytes_));
    refused_ = true;
    return used;
  }
  handshakeBytes_ += used;
  const auto line = bytes.substr(0, used);
  lineStart_.append(line.substr(0, acceptingLine.size() - std::min(lineStart_.size(), acceptingLine.size())));
  passing.append(line);
  if (end != std::string_view::npos) {
    if (lineStart_.starts_with(acceptingLine)) part_ = Part::header;
    lineStart_.clear();
  }
  return used;
}

// The header is held until it is whole, and passes only when the message it declares may.
std::size_t MessageFraming::takeHeader(std::string_view bytes, std::string& passing) {
  const std::size_t used = std::min(bytes.size(), headerBytes - headerHeld_);
  std::memcpy(header_.data() + headerHeld_, bytes.data(), used);
  headerHeld_ += used;
  if (headerHeld_ < headerBytes) return used;
  headerHeld_ = 0;
  const auto declared = declaredBytes(header_);
  if (!declared || *declared > longestMessage_) {
    refused_ = true;
    return used;
  }
  passing.append(header_.data(), header_.size());
  bodyLeft_ = *declared - headerBytes;
  part_ = bodyLeft_ > 0 ? Part::body : Part::header;
  return used;
}

std::size_t MessageFraming::takeBody(std::string_view bytes, std::string& passing) {
  const auto used = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), bodyLeft_));
  passing.append(bytes.substr(0, used));
  bodyLeft_ -= used;
  if (bodyLeft_ == 0) part_ = Part::header;
  return used;
}

}  // namespace tessaryn::desktop::bus
