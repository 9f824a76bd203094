#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "tessaryn/foundation/lzfse/block_builder.hpp"

namespace tessaryn::lzfse {

/// Parses input into runs of literals and matches. A hash table keeps the latest positions of each
/// six-byte prefix, with their first four bytes for a quick check; each position tries the previous
/// distance and those candidates, and a short match gets one step of lazy evaluation. Every choice
/// depends on the input alone, so the parse is the same on every machine.
class MatchFinder {
 public:
  MatchFinder();

  /// Parses `size` bytes at `data` (at most `largestInput`) into `builder`; matches stay within them.
  void parse(const std::uint8_t* data, std::size_t size, BlockBuilder& builder);

  /// Positions are held in 32 bits.
  static constexpr std::size_t largestInput = std::size_t{1} << 31;

 private:
  static constexpr std::size_t slotsPerBucket = 2;

  /// The latest positions with one hash, newest first, and the four bytes at each.
  struct Bucket {
    std::array<std::uint32_t, slotsPerBucket> positions;
    std::array<std::uint32_t, slotsPerBucket> prefixes;
  };

  struct Match {
    std::uint32_t length = 0;
    std::uint32_t distance = 0;
    std::int32_t score = 0;
  };

  Bucket& bucketAt(std::uint32_t position);
  void emptyReachableBuckets(std::uint32_t lastStart);
  void prefetchBucket(std::uint32_t position) const;
  void insert(std::uint32_t position);
  void insertMatchInterior(std::uint32_t start, std::uint32_t end);
  Match bestMatchAt(std::uint32_t position, std::uint32_t repeatDistance);

  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  /// Left unset until a parse empties the buckets that it reaches.
  std::unique_ptr<Bucket[]> buckets_;
};

}  // namespace tessaryn::lzfse
