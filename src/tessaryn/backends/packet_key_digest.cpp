#include "tessaryn/backends/packet_key_digest.hpp"

#include "tessaryn/foundation/core/sha256.hpp"

namespace tessaryn {

std::string packetKeyDigest(std::string_view keyText) { return lowercaseHexDigits(sha256(keyText)); }

std::string lowercaseHexDigits(std::span<const unsigned char> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const unsigned char byte : bytes) {
    text.push_back(digits[byte >> 4]);
    text.push_back(digits[byte & 0x0f]);
  }
  return text;
}

}  // namespace tessaryn
