// What a peer sends passes on to the bus library only as the handshake's lines and then whole
// messages whose header declares no more than the bound; the first message declared longer stops
// the stream before its header, whatever pieces the bytes come in.

#include "tessaryn/platform/desktop/linux/bus/message_framing.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tessaryn::testing {
namespace {

using desktop::bus::MessageFraming;

constexpr std::size_t longest = 1000;
const std::string handshake = "DATA\r\nOK 0123456789abcdef0123456789abcdef\r\n";

std::string littleEndian(std::uint32_t number) {
  std::string bytes;
  for (int at = 0; at < 4; ++at) bytes.push_back(static_cast<char>(number >> (8 * at) & 0xFF));
  return bytes;
}

// A message whose fields take `fields` bytes (padded to 8) and whose body `body`, in little-endian
// order, or with the byte order `order`.
std::string message(std::uint32_t fields, std::uint32_t body, char order = 'l') {
  std::string bytes{order, 2, 0, 1};
  bytes += littleEndian(body) + littleEndian(7) + littleEndian(fields);
  bytes.append((fields + 7) / 8 * 8 + body, 'x');
  return bytes;
}

struct Stream {
  const char* what;
  std::string bytes;
  std::size_t passing;  ///< How many of the bytes pass.
  bool refused;
};

// The stream given whole, and byte by byte, passes the same.
TEST(MessageFraming, PassesWholeMessagesWithinTheBoundAndNothingAfterOneBeyond) {
  const std::string fits = message(40, 400);
  const std::string exactly = message(40, longest - 16 - 40);
  const std::string oneOver = message(40, longest - 16 - 40 + 1);
  const std::string paddedOver = message(41, longest - 16 - 40);
  const Stream streams[] = {
      {"a message within the bound", handshake + fits, handshake.size() + fits.size(), false},
      {"a message of exactly the bound", handshake + exactly, handshake.size() + exactly.size(), false},
      {"a message one byte over", handshake + fits + oneOver + fits, handshake.size() + fits.size(), true},
      {"fields whose padding takes it over", handshake + paddedOver, handshake.size(), true},
      {"a header that names no byte order", handshake + message(8, 8, 'x'), handshake.size(), true},
      {"a body far beyond what its length may say", handshake + message(8, 0xFFFFFFFF).substr(0, 64), handshake.size(),
       true},
      {"a handshake that runs on", std::string(MessageFraming::longestHandshake + 1, 'a'),
       MessageFraming::longestHandshake, true},
  };
  for (const auto& stream : streams) {
    SCOPED_TRACE(stream.what);
    for (const bool piecemeal : {false, true}) {
      MessageFraming framing(longest);
      std::string passing;
      if (piecemeal) {
        for (const char byte : stream.bytes) framing.take(std::string(1, byte), passing);
      } else {
        framing.take(stream.bytes, passing);
      }
      EXPECT_EQ(passing, stream.bytes.substr(0, stream.passing)) << (piecemeal ? "byte by byte" : "whole");
      EXPECT_EQ(framing.isRefused(), stream.refused);
    }
  }
}

}  // namespace
}  // namespace tessaryn::testing
