#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/lzfse/entropy_block_encoder.hpp"
#include "tessaryn/foundation/lzfse/entropy_block_header.hpp"
#include "tessaryn/foundation/lzfse/lzfse.hpp"
#include "test_inputs.hpp"

namespace tessaryn {
namespace {

using lzfse::EntropyBlockHeader;
using lzfse::Triple;

using testing::bytes;
using testing::lzvnEnd;
using testing::lzvnStream;
using testing::u32;

const std::string end = "bvx$";

/// A stream of one entropy-coded block made from `literals` and `triples`, whatever they say.
std::string entropyStream(const std::string& literals, const std::vector<Triple>& triples, std::uint32_t outputSize) {
  std::string stream;
  lzfse::appendEntropyBlock({reinterpret_cast<const std::uint8_t*>(literals.data()), literals.size()}, triples,
                            outputSize, stream);
  return stream + end;
}

/// An entropy-coded block that opens a stream, split into its header and the rest, so that a test
/// can change one field. By default the single block that the encoder writes for some text.
struct EntropyBlock {
  EntropyBlockHeader header;
  std::string rest;

  explicit EntropyBlock(const std::string& stream = lzfseEncode(testing::chatText(20'000, 21))) {
    const std::size_t headerSize = lzfse::readPackedExtent(stream).headerSize;
    header = lzfse::readPackedHeader(std::string_view(stream).substr(0, headerSize));
    rest = stream.substr(headerSize);
  }

  std::string stream() const { return lzfse::writePackedHeader(header) + rest; }
};

std::string withEntropyBlock(const std::function<void(EntropyBlock&)>& change) {
  EntropyBlock block;
  change(block);
  return block.stream();
}

struct Damaged {
  const char* name;
  std::string stream;
};

std::vector<Damaged> damagedStreams() {
  const std::string noEnd = std::string("bvx-") + u32(3) + "abc";
  return {
      {"no bytes", ""},
      {"cut magic", "bvx"},
      {"no end marker", noEnd},
      {"unknown block", "bvxZ" + u32(0) + end},
      {"bytes after the end", noEnd + end + "x"},
      {"stored block cut short", std::string("bvx-") + u32(5) + "abc" + end},
      {"LZVN block cut short", "bvxn" + u32(4) + u32(100) + bytes({0xE4, 'a', 'b', 'c', 'd'})},
      {"LZVN declares more than it can hold", lzvnStream(lzvnEnd(), 2000)},
      {"LZVN invalid opcode", lzvnStream(bytes({0xE1, 'a', 0x1E}) + lzvnEnd(), 1)},
      {"LZVN match before the start", lzvnStream(bytes({0xE1, 'a', 0x08, 0x02}) + lzvnEnd(), 5)},
      {"LZVN repeat with no distance yet", lzvnStream(bytes({0xE1, 'a', 0xF3}) + lzvnEnd(), 4)},
      {"LZVN literals past the payload", lzvnStream(bytes({0xE9, 'a', 'b', 'c'}), 9)},
      {"LZVN opcode past the payload", lzvnStream(bytes({0xE1, 'a', 0x07, 0x01}), 4)},
      {"LZVN makes less than declared", lzvnStream(bytes({0xE2, 'a', 'b'}) + lzvnEnd(), 3)},
      {"LZVN makes more than declared", lzvnStream(bytes({0xE2, 'a', 'b'}) + lzvnEnd(), 1)},
      {"LZVN end marker cut short", lzvnStream(bytes({0xE2, 'a', 'b', 0x06, 0, 0}), 2)},
      {"first triple repeats no distance", entropyStream("abcd", {{4, 4, 0}}, 8)},
      {"triple copies before the start", entropyStream("abcd", {{4, 4, 5}}, 8)},
      {"triple uses more literals than there are", entropyStream("abcd", {{4, 0, 1}, {1, 0, 0}}, 5)},
      {"entropy block makes less than declared", entropyStream("abcd", {{4, 4, 4}}, 9)},
      {"entropy block makes more than declared", entropyStream("abcd", {{4, 4, 4}}, 7)},
      {"literal count not a multiple of four",
       withEntropyBlock([](EntropyBlock& block) { block.header.literalCount -= 1; })},
      {"too many literals", withEntropyBlock([](EntropyBlock& block) { block.header.literalCount = 40'004; })},
      {"too many triples", withEntropyBlock([](EntropyBlock& block) { block.header.tripleCount = 10'001; })},
      {"state outside its table", withEntropyBlock([](EntropyBlock& block) { block.header.matchLengthState = 64; })},
      {"overfull table", withEntropyBlock([](EntropyBlock& block) { block.header.distanceFrequencies[63] += 256; })},
      {"table short of a used symbol",
       withEntropyBlock([](EntropyBlock& block) { block.header.literalFrequencies.fill(0); })},
      {"pad of an empty payload",
       [] {
         // A block of one match and no literals, after a stored block that it copies from.
         EntropyBlock block(entropyStream("", {{0, 4, 4}}, 4));
         block.header.literalPad = 3;
         return std::string("bvx-") + u32(4) + "abcd" + block.stream();
       }()},
      {"output size beyond the triples",
       withEntropyBlock([](EntropyBlock& block) { block.header.outputSize = 0x7FFF'FFFF; })},
      {"literal payload cut short", withEntropyBlock([](EntropyBlock& block) {
         block.rest.erase(0, block.header.literalPayloadBytes / 2);
         block.header.literalPayloadBytes -= block.header.literalPayloadBytes / 2;
       })},
      {"triple payload cut short", withEntropyBlock([](EntropyBlock& block) {
         block.rest.erase(block.header.literalPayloadBytes, 40);
         block.header.triplePayloadBytes -= 40;
       })},
      {"header cut inside its frequencies",
       [] {
         EntropyBlock block;
         std::string header = lzfse::writePackedHeader(block.header);
         // The header size sits in the low half of the third word.
         const std::string smaller = u32(static_cast<std::uint32_t>(header.size() - 10));
         header.replace(24, 4, smaller);
         return header.substr(0, header.size() - 10) + block.rest;
       }()},
  };
}

TEST(LzfseDamagedStreams, AreRefusedWithASentence) {
  for (const auto& [name, stream] : damagedStreams()) {
    try {
      const std::string decoded = lzfseDecode(stream, 1 << 20);
      ADD_FAILURE() << name << ": decoded " << decoded.size() << " bytes";
    } catch (const TessarynError& error) {
      EXPECT_EQ(error.kind(), TessarynError::Kind::configuration) << name;
      EXPECT_EQ(error.message().back(), '.') << name << ": " << error.message();
    }
  }
}

TEST(LzfseDamagedStreams, TheUntouchedBlockDecodes) {
  const std::string text = testing::chatText(20'000, 21);
  EXPECT_EQ(lzfseDecode(EntropyBlock().stream(), text.size()), text);
  EXPECT_EQ(lzfseDecode(entropyStream("abcd", {{4, 4, 4}}, 8), 8), "abcdabcd");
}

TEST(LzfseDecodedSize, ReadsTheHeadersAndRefusesABrokenLayout) {
  const std::string text = testing::chatText(300'000, 22);
  EXPECT_EQ(lzfseDecodedSize(lzfseEncode(text)), text.size());
  for (const std::string& broken : {std::string(""), std::string("bvx-") + u32(3) + "abc",
                                    std::string("bvx-") + u32(9) + "abc" + end, std::string("bvx$!")}) {
    EXPECT_THROW(lzfseDecodedSize(broken), TessarynError);
  }
}

TEST(LzfseOutputLimit, StopsBeforeDecodingPastIt) {
  const std::string text = testing::chatText(100'000, 23);
  const std::string stream = lzfseEncode(text);
  EXPECT_EQ(lzfseDecode(stream, text.size()), text);
  try {
    lzfseDecode(stream, text.size() - 1);
    ADD_FAILURE() << "decoded past the limit";
  } catch (const TessarynError& error) {
    EXPECT_EQ(error.message(), "The LZFSE data decodes to more than the 99999 bytes that are allowed.");
  }
  // A header may declare what it likes: 4 GiB of stored bytes is refused by the limit, not allocated.
  EXPECT_THROW(lzfseDecode(std::string("bvx-") + u32(0xFFFF'FFFF) + "abc" + end, 1 << 20), TessarynError);
}

}  // namespace
}  // namespace tessaryn
