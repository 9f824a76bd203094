#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/lzfse/entropy_block_header.hpp"
#include "tessaryn/foundation/lzfse/lzfse.hpp"
#include "test_inputs.hpp"

// The block kinds that other encoders write and this one does not: LZVN, and the plain header.
namespace tessaryn {
namespace {

using testing::bytes;
using testing::lzvnEnd;
using testing::lzvnStream;
using testing::u16;
using testing::u32;

TEST(LzfseLzvnBlock, DecodesEveryKindOfOperation) {
  const std::string operations[] = {
      bytes({0xE4, 'a', 'b', 'c', 'd'}),          // four literals
      bytes({0x08, 0x04}),                        // small distance: 4 bytes from 4 back
      bytes({0x46, 'x'}),                         // a literal, then 3 bytes from the same distance
      bytes({0x07, 0x0C, 0x00}),                  // large distance: 3 bytes from 12 back
      bytes({0xA1, 0x3C, 0x00}),                  // medium distance: 7 bytes from 15 back
      bytes({0xF0, 0x00}),                        // 16 bytes from the same distance
      bytes({0xF3}),                              // 3 more
      bytes({0x0E, 0x16}),                        // nothing
      bytes({0xE0, 0x01}) + "0123456789ABCDEFG",  // 17 literals
      bytes({0x90, 0x02, 'y', 'z'}),              // two literals, then 5 bytes from 2 back
      lzvnEnd(),
  };
  std::string payload;
  for (const auto& operation : operations) payload += operation;
  const std::string expected = "abcdabcdxbcdabcabcdabcdxbcdabcabcdabcdxbc0123456789ABCDEFGyzyzyzy";
  EXPECT_EQ(lzfseDecode(lzvnStream(payload, static_cast<std::uint32_t>(expected.size())), 1 << 10), expected);
}

TEST(LzfseLzvnBlock, RefusesEveryInvalidOpcode) {
  for (const int opcode : {0x1E, 0x26, 0x2E, 0x36, 0x3E, 0x70, 0x75, 0x7F, 0xD0, 0xD8, 0xDF}) {
    const std::string payload = bytes({0xE1, 'a', opcode, 0x01, 0x00}) + lzvnEnd();
    EXPECT_THROW(lzfseDecode(lzvnStream(payload, 8), 1 << 10), TessarynError) << opcode;
  }
}

TEST(LzfseLzvnBlock, MatchesReachIntoEarlierBlocks) {
  // Six bytes from four back, where only the stored block before has output.
  const std::string stream =
      "bvx-" + u32(4) + "wxyz" + "bvxn" + u32(6) + u32(10) + bytes({0x18, 0x04}) + lzvnEnd() + "bvx$";
  EXPECT_EQ(lzfseDecode(stream, 100), "wxyzwxyzwx");
}

/// The block's header in the plain layout, with the same fields as the packed one.
std::string plainHeader(const lzfse::EntropyBlockHeader& header) {
  auto negativePad = [](std::uint32_t pad) {
    return u32(static_cast<std::uint32_t>(static_cast<std::int32_t>(pad) - 7));
  };
  std::string bytes = "bvx1" + u32(header.outputSize) + u32(header.literalPayloadBytes + header.triplePayloadBytes) +
                      u32(header.literalCount) + u32(header.tripleCount) + u32(header.literalPayloadBytes) +
                      u32(header.triplePayloadBytes) + negativePad(header.literalPad);
  for (const auto state : header.literalStates) bytes += u16(state);
  bytes += negativePad(header.triplePad) + u16(header.literalLengthState) + u16(header.matchLengthState) +
           u16(header.distanceState);
  for (const auto frequency : header.literalLengthFrequencies) bytes += u16(frequency);
  for (const auto frequency : header.matchLengthFrequencies) bytes += u16(frequency);
  for (const auto frequency : header.distanceFrequencies) bytes += u16(frequency);
  for (const auto frequency : header.literalFrequencies) bytes += u16(frequency);
  return bytes + std::string(2, '\0');
}

TEST(LzfsePlainHeader, DecodesLikeThePackedOne) {
  const std::string text = testing::chatText(30'000, 31);
  const std::string packed = lzfseEncode(text);
  const auto headerSize = lzfse::readPackedExtent(packed).headerSize;
  const auto header = lzfse::readPackedHeader(std::string_view(packed).substr(0, headerSize));
  std::string plain = plainHeader(header);
  ASSERT_EQ(plain.size(), 772u);
  const std::string rest = packed.substr(headerSize);
  EXPECT_EQ(lzfseDecode(plain + rest, text.size()), text);

  // The total payload size must agree with its two parts.
  plain.replace(8, 4, u32(header.literalPayloadBytes + header.triplePayloadBytes + 1));
  EXPECT_THROW(lzfseDecode(plain + rest, text.size()), TessarynError);
}

}  // namespace
}  // namespace tessaryn
