#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tessaryn/foundation/lzfse/entropy_block_encoder.hpp"

namespace tessaryn::lzfse {

/// Gathers a parse of the input into blocks and appends each block to the stream as it fills: as an
/// entropy-coded block, or as an uncompressed one where that is not larger.
class BlockBuilder {
 public:
  /// `input` is the start of what the parse covers, in order and without gaps.
  BlockBuilder(const std::uint8_t* input, std::string& stream);

  /// `literalLength` literals from `literals`, then `matchLength` bytes from `distance` back (any
  /// length and distance up to the format's largest; no match is a length of 0).
  void add(const std::uint8_t* literals, std::size_t literalLength, std::size_t matchLength, std::uint32_t distance);

  /// Writes the last block.
  void finish();

 private:
  void addTriple(const std::uint8_t* literals, std::uint32_t literalLength, std::uint32_t matchLength,
                 std::uint32_t distance);
  void flush();
  void appendUncompressed();

  const std::uint8_t* blockStart_;
  std::string& stream_;
  std::size_t blockSize_ = 0;
  /// The distance that the decoder repeats for a 0 in this block; none at its start.
  std::uint32_t previousDistance_ = 0;
  std::vector<std::uint8_t> literals_;
  std::vector<Triple> triples_;
};

}  // namespace tessaryn::lzfse
