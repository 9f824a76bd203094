#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/lzfse/lzfse.hpp"
#include "test_inputs.hpp"

// Damaged streams, made by flipping, cutting and extending good ones many times over, must give an
// error or a decode within the limit; never a crash, a stray read or unbounded memory (the asan
// preset runs this too).
namespace tessaryn {
namespace {

using testing::SeededRandom;

constexpr std::size_t outputLimit = 1 << 20;

/// Somewhere in the stream, or near its start or end, where the headers and markers are.
std::size_t positionIn(const std::string& stream, SeededRandom& random) {
  const std::size_t edge = std::min<std::size_t>(stream.size(), 64);
  switch (random.below(3)) {
    case 0:
      return random.below(edge);
    case 1:
      return stream.size() - 1 - random.below(edge);
    default:
      return random.below(stream.size());
  }
}

std::string mutated(std::string stream, SeededRandom& random) {
  switch (random.below(6)) {
    case 0:
      for (std::size_t flips = 1 + random.below(3); flips > 0; --flips) {
        char& byte = stream[positionIn(stream, random)];
        byte = static_cast<char>(static_cast<unsigned char>(byte) ^ 1u << random.below(8));
      }
      break;
    case 1:
      stream[positionIn(stream, random)] = static_cast<char>(random.below(3) == 0 ? 0xFF : random.next());
      break;
    case 2:
      stream.resize(random.below(stream.size()));
      break;
    case 3:
      stream += testing::randomBytes(1 + random.below(64), random.next());
      break;
    case 4:
      stream.insert(positionIn(stream, random), testing::randomBytes(1 + random.below(16), random.next()));
      break;
    default: {
      const std::size_t start = positionIn(stream, random);
      stream.erase(start, 1 + random.below(std::min<std::size_t>(64, stream.size() - start)));
      break;
    }
  }
  return stream;
}

struct Outcomes {
  std::size_t decoded = 0;
  std::size_t refused = 0;
  std::size_t measured = 0;
  std::size_t unmeasured = 0;
};

void decodeMutations(const std::string& stream, std::size_t rounds, SeededRandom& random, Outcomes& outcomes) {
  for (std::size_t round = 0; round < rounds; ++round) {
    const std::string damaged = mutated(stream, random);
    try {
      const std::string output = lzfseDecode(damaged, outputLimit);
      ASSERT_LE(output.size(), outputLimit);
      ++outcomes.decoded;
    } catch (const TessarynError&) {
      ++outcomes.refused;
    }
    try {
      lzfseDecodedSize(damaged);
      ++outcomes.measured;
    } catch (const TessarynError&) {
      ++outcomes.unmeasured;
    }
  }
}

TEST(LzfseMutation, DamagedStreamsFailCleanlyOrDecodeWithinTheLimit) {
  std::vector<std::string> streams;
  for (const auto& name : testing::sampleNames()) streams.push_back(testing::sampleStream(name));
  streams.push_back(lzfseEncode(testing::chatText(40'000, 41)));
  streams.push_back(lzfseEncode(testing::randomBytes(3'000, 42) + testing::chatText(3'000, 43)));
  streams.push_back(lzfseEncode(std::string(300'000, 'z')));

  SeededRandom random(40);
  Outcomes outcomes;
  for (const auto& stream : streams) {
    // Fewer rounds for the long streams, whose decoding takes longest.
    decodeMutations(stream, stream.size() > 10'000 ? 1000 : 5000, random, outcomes);
  }
  EXPECT_GT(outcomes.refused, 10'000u);
  EXPECT_GT(outcomes.decoded, 1000u);  // Damage inside stored bytes or literals goes unseen.
  // Reading the headers alone accepts all that decodes, and more.
  EXPECT_GE(outcomes.measured, outcomes.decoded);
  EXPECT_GT(outcomes.unmeasured, 1000u);
}

}  // namespace
}  // namespace tessaryn
