#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tessaryn {

/// The key of a cached day packet: the SHA-256 of the key text's UTF-8 bytes as 64 lower-case
/// hexadecimal digits. The local model server and the subscription agents share it, so a packet
/// cached under one back end keeps its key under the other.
std::string packetKeyDigest(std::string_view keyText);

/// Each byte as two lower-case hexadecimal digits, in order, with nothing between them.
std::string lowercaseHexDigits(std::span<const unsigned char> bytes);

}  // namespace tessaryn
