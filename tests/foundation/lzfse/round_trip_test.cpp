#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tessaryn/foundation/core/sha256.hpp"
#include "tessaryn/foundation/lzfse/lzfse.hpp"
#include "test_inputs.hpp"

namespace tessaryn {
namespace {

using testing::blockMagics;
using testing::chatText;
using testing::randomBytes;

struct RoundTrip {
  const char* name;
  std::string input;
};

std::vector<RoundTrip> roundTrips() {
  std::string allBytes;
  for (int value = 0; value < 256; ++value) allBytes += static_cast<char>(value);
  const std::string block = randomBytes(100'000, 7);
  const std::string filler = randomBytes(150'000, 8);
  return {
      {"one byte", "a"},
      {"shorter than the tail margin", "abcdefg"},
      {"every byte value", allBytes},
      {"short period", std::string(5000, 'x') + "abcabcabcabcabcabcabcabcabcabcabcabcabcab" + allBytes},
      {"zeros, matches longer than one triple", std::string(3 << 20, '\0')},
      {"random, stored", randomBytes(200'000, 1)},
      {"text, many blocks", chatText(1 << 20, 2)},
      // A repeat inside the window and one beyond it.
      {"far repeats", block + filler + block + filler + filler + block},
      {"text after random", randomBytes(50'000, 3) + chatText(300'000, 4) + randomBytes(45'000, 5)},
  };
}

TEST(LzfseRoundTrip, DecodesBackToTheInput) {
  for (const auto& [name, input] : roundTrips()) {
    const std::string stream = lzfseEncode(input);
    EXPECT_EQ(lzfseDecode(stream, input.size()), input) << name;
    EXPECT_EQ(lzfseDecodedSize(stream), input.size()) << name;
    // What an encoder needs to write, and nothing else.
    for (const auto& magic : blockMagics(stream)) {
      EXPECT_TRUE(magic == "bvx2" || magic == "bvx-" || magic == "bvx$") << name << ": " << magic;
    }
  }
}

TEST(LzfseRoundTrip, EmptyInputIsOneEmptyBlock) {
  const std::string stream = lzfseEncode("");
  EXPECT_EQ(stream, std::string("bvx-\0\0\0\0bvx$", 12));
  EXPECT_EQ(lzfseDecode(stream, 0), "");
}

TEST(LzfseRoundTrip, CompressesTextAndStoresNoise) {
  const std::string text = chatText(1 << 20, 2);
  const std::string stream = lzfseEncode(text);
  EXPECT_LT(stream.size(), text.size() / 4);
  const auto magics = blockMagics(stream);
  EXPECT_GT(magics.size(), 3u);  // A block holds at most 10,000 triples.
  EXPECT_EQ(std::set<std::string>(magics.begin(), magics.end()), (std::set<std::string>{"bvx2", "bvx$"}));

  const std::string noise = randomBytes(100'000, 9);
  EXPECT_EQ(blockMagics(lzfseEncode(noise)), (std::vector<std::string>{"bvx-", "bvx-", "bvx-", "bvx$"}));
}

// Stored streams are compared byte for byte with fresh encodings, so the encoder's output is pinned:
// a change here changes the bytes of every stream it writes, and must be deliberate.
TEST(LzfseEncoder, OutputIsPinned) {
  const std::string input = chatText(600'000, 11) + randomBytes(20'000, 12) + std::string(10'000, ' ');
  const std::string stream = lzfseEncode(input);
  EXPECT_EQ(stream.size(), 153259u);
  EXPECT_EQ(sha256Hex(stream), "9fe6f3a7f17f8f6e2f34dc95b48672c2f73c1592812b170f7ad131562315365a");
}

TEST(LzfseEncoder, GivesTheSameBytesOnEveryThread) {
  const std::string input = chatText(400'000, 13);
  const std::string expected = lzfseEncode(input);
  std::vector<std::string> results(4);
  std::vector<std::thread> threads;
  threads.reserve(results.size());
  for (auto& result : results) threads.emplace_back([&] { result = lzfseEncode(input); });
  for (auto& thread : threads) thread.join();
  for (const auto& result : results) EXPECT_EQ(result, expected);
}

}  // namespace
}  // namespace tessaryn
