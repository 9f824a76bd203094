// What a peer sends passes on to the bus library only as the handshake's lines and then whole
// messages whose header declares no more than the bound; a message declared longer is dropped whole
// and those after it pass, and a stream whose messages cannot be told apart stops, whatever pieces
// the bytes come in.

#include "tessaryn/platform/desktop/linux/bus/message_framing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/little_endian.hpp"

namespace tessaryn::testing {
namespace {

using desktop::bus::MessageFraming;

constexpr std::size_t longest = 1000;
const std::string handshake = "DATA\r\nOK 0123456789abcdef0123456789abcdef\r\n";

// A message whose fields take `fields` bytes (padded to 8) and whose body `body`, in little-endian
// order, or with the byte order `order`.
std::string message(std::uint32_t fields, std::uint32_t body, char order = 'l') {
  std::string bytes{order, 2, 0, 1};
  bytes += littleEndian(body) + littleEndian(7) + littleEndian(fields);
  bytes.append((fields + 7) / 8 * 8 + body, 'x');
  return bytes;
}

// A number of 4 bytes in the byte order `order` names.
std::string number(std::uint32_t value, char order) {
  std::string bytes = littleEndian(value);
  if (order == 'B') std::ranges::reverse(bytes);
  return bytes;
}

std::string padded(std::string bytes) {
  bytes.resize((bytes.size() + 7) / 8 * 8, '\0');
  return bytes;
}

// Header fields as a bus sends them: a destination, an error's name, and the serial of the call
// answered, each aligned to 8, its value aligned to its type. A string as long as `destination`
// takes them past what is held of a dropped message's fields.
std::string fields(std::uint32_t replySerial, char order, std::size_t destination = 4) {
  std::string bytes = padded(std::string{6, 1, 's', 0} + number(static_cast<std::uint32_t>(destination), order) +
                             std::string(destination, 'd') + '\0');
  bytes += padded(std::string{4, 1, 's', 0} + number(5, order) + "e.Bad" + '\0');
  bytes += std::string{5, 1, 'u', 0} + number(replySerial, order);
  return bytes;
}

enum MessageType : char { methodCall = 1, methodReturn = 2, methodError = 3, signal = 4 };

// A message of the type given, with the fields given and a body of `body` bytes.
std::string message(MessageType type, const std::string& fields, std::uint32_t body, char order) {
  std::string bytes{order, type, 0, 1};
  bytes += number(body, order) + number(7, order) + number(static_cast<std::uint32_t>(fields.size()), order);
  return bytes + padded(fields) + std::string(body, 'b');
}

void takeAll(MessageFraming& framing, const std::string& bytes, bool piecemeal, std::string& passing) {
  if (!piecemeal) return framing.take(bytes, passing);
  for (const char byte : bytes) framing.take(std::string(1, byte), passing);
}

struct Stream {
  const char* what;
  std::string bytes;
  std::string passing;  ///< What of the bytes passes.
  bool refused;
  std::uint64_t dropped;
};

// The stream given whole, and byte by byte, passes the same.
TEST(MessageFraming, PassesWholeMessagesWithinTheBoundAndDropsThoseBeyond) {
  const std::string fits = message(40, 400);
  const std::string other = message(8, 24);
  const std::string exactly = message(40, longest - 16 - 40);
  const std::string oneOver = message(40, longest - 16 - 40 + 1);
  const std::string paddedOver = message(41, longest - 16 - 40);
  const std::string noOrder = message(8, 8, 'x');
  const std::string vast = message(8, 0xFFFFFFFF).substr(0, 64);
  const std::string longHandshake(MessageFraming::longestHandshake + 1, 'a');
  const Stream streams[] = {
      {"a message within the bound", handshake + fits, handshake + fits, false, 0},
      {"a message of exactly the bound", handshake + exactly, handshake + exactly, false, 0},
      {"a message one byte over", handshake + fits + oneOver + other, handshake + fits + other, false, 1},
      {"fields whose padding takes it over", handshake + paddedOver + fits, handshake + fits, false, 1},
      {"a body far beyond what its length may say", handshake + vast, handshake, false, 1},
      {"a header that names no byte order", handshake + noOrder + fits, handshake, true, 0},
      {"a handshake that runs on", longHandshake, longHandshake.substr(0, MessageFraming::longestHandshake), true, 0},
  };
  for (const auto& stream : streams) {
    SCOPED_TRACE(stream.what);
    for (const bool piecemeal : {false, true}) {
      MessageFraming framing(longest);
      std::string passing;
      takeAll(framing, stream.bytes, piecemeal, passing);
      EXPECT_EQ(passing, stream.passing) << (piecemeal ? "byte by byte" : "whole");
      EXPECT_EQ(framing.isRefused(), stream.refused);
      EXPECT_EQ(framing.droppedMessages(), stream.dropped);
    }
  }
}

struct DroppedAnswer {
  const char* what;
  std::string message;
  std::vector<std::uint32_t> replies;  ///< The calls it names as answered.
};

// Only a dropped answer tells which call it answered; whatever it holds, the message after it
// passes whole.
TEST(MessageFraming, TellsTheCallThatADroppedAnswerAnswered) {
  constexpr std::uint32_t serial = 0x01020304;
  constexpr std::uint32_t over = longest;
  const std::string beyondTheHold = fields(serial, 'l', MessageFraming::longestHeldFields);
  const DroppedAnswer cases[] = {
      {"a method return", message(methodReturn, fields(serial, 'l'), over, 'l'), {serial}},
      {"a method return in big-endian order", message(methodReturn, fields(serial, 'B'), over, 'B'), {serial}},
      {"an error", message(methodError, fields(serial, 'l'), over, 'l'), {serial}},
      {"an error in big-endian order", message(methodError, fields(serial, 'B'), over, 'B'), {serial}},
      {"a signal", message(signal, fields(serial, 'l'), over, 'l'), {}},
      {"a method call", message(methodCall, fields(serial, 'l'), over, 'l'), {}},
      {"fields longer than are held", message(methodReturn, beyondTheHold, over, 'l'), {}},
      {"fields that end inside the serial", message(methodReturn, fields(serial, 'l').substr(0, 38), over, 'l'), {}},
      {"fields of a type no header field has",
       message(methodReturn, std::string{6, 2, 'a', 'y', 0} + fields(serial, 'l'), over, 'l'),
       {}},
  };
  const std::string after = message(methodReturn, fields(9, 'l'), 24, 'l');
  for (const auto& dropped : cases) {
    SCOPED_TRACE(dropped.what);
    for (const bool piecemeal : {false, true}) {
      MessageFraming framing(longest);
      std::string passing;
      std::string stream = handshake;
      stream += dropped.message;
      stream += after;
      takeAll(framing, stream, piecemeal, passing);
      EXPECT_EQ(passing, handshake + after) << (piecemeal ? "byte by byte" : "whole");
      EXPECT_EQ(framing.droppedMessages(), 1U);
      EXPECT_EQ(framing.takeDroppedReplies(), dropped.replies);
      EXPECT_TRUE(framing.takeDroppedReplies().empty()) << "a call was told twice";
    }
  }
}

// The call is told as soon as the fields are in, before the rest of the answer has come.
TEST(MessageFraming, TellsTheCallBeforeTheDroppedBodyComes) {
  const std::string answer = message(methodError, fields(42, 'l'), 1 << 20, 'l');
  MessageFraming framing(longest);
  std::string passing;
  framing.take(handshake + answer.substr(0, 16 + fields(42, 'l').size()), passing);
  EXPECT_EQ(framing.takeDroppedReplies(), std::vector<std::uint32_t>{42});
}

}  // namespace
}  // namespace tessaryn::testing
