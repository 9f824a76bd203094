#include "tessaryn/foundation/lzfse/block_builder.hpp"

#include <algorithm>

#include "tessaryn/foundation/core/little_endian.hpp"
#include "tessaryn/foundation/lzfse/stream_format.hpp"

namespace tessaryn::lzfse {
namespace {

/// A distance for a triple without a match where the block has none to repeat yet: other decoders
/// check it, and 1 is always real once the triple has a literal.
constexpr std::uint32_t placeholderDistance = 1;

}  // namespace

BlockBuilder::BlockBuilder(const std::uint8_t* input, std::string& stream) : blockStart_(input), stream_(stream) {
  literals_.reserve(maxLiteralsPerBlock);
  triples_.reserve(maxTriplesPerBlock);
}

void BlockBuilder::add(const std::uint8_t* literals, std::size_t literalLength, std::size_t matchLength,
                       std::uint32_t distance) {
  // Long literal runs travel in triples without a match, long matches in several triples.
  while (literalLength > maxLiteralLength) {
    addTriple(literals, maxLiteralLength, 0, 0);
    literals += maxLiteralLength;
    literalLength -= maxLiteralLength;
  }
  std::size_t length = std::min<std::size_t>(matchLength, maxMatchLength);
  if (literalLength > 0 || length > 0) {
    addTriple(literals, static_cast<std::uint32_t>(literalLength), static_cast<std::uint32_t>(length), distance);
  }
  for (matchLength -= length; matchLength > 0; matchLength -= length) {
    length = std::min<std::size_t>(matchLength, maxMatchLength);
    addTriple(nullptr, 0, static_cast<std::uint32_t>(length), distance);
  }
}

void BlockBuilder::addTriple(const std::uint8_t* literals, std::uint32_t literalLength, std::uint32_t matchLength,
                             std::uint32_t distance) {
  if (triples_.size() == maxTriplesPerBlock || literals_.size() + literalLength > maxLiteralsPerBlock) flush();
  literals_.insert(literals_.end(), literals, literals + literalLength);
  std::uint32_t coded = 0;
  if (matchLength == 0) {
    if (previousDistance_ == 0) previousDistance_ = coded = placeholderDistance;
  } else if (distance != previousDistance_) {
    previousDistance_ = coded = distance;
  }
  triples_.push_back({literalLength, matchLength, coded});
  blockSize_ += std::size_t{literalLength} + matchLength;
}

void BlockBuilder::flush() {
  if (triples_.empty()) return;
  const std::size_t blockOffset = stream_.size();
  stream_.reserve(blockOffset + blockSize_ + uncompressedHeaderSize + magicSize);
  appendEntropyBlock(literals_, triples_, static_cast<std::uint32_t>(blockSize_), stream_);
  if (stream_.size() - blockOffset >= uncompressedHeaderSize + blockSize_) {
    stream_.resize(blockOffset);
    appendUncompressed();
  }
  blockStart_ += blockSize_;
  blockSize_ = 0;
  previousDistance_ = 0;
  literals_.clear();
  triples_.clear();
}

void BlockBuilder::appendUncompressed() {
  char header[uncompressedHeaderSize];
  storeLittle(header, uncompressedMagic);
  storeLittle(header + magicSize, static_cast<std::uint32_t>(blockSize_));
  stream_.append(header, sizeof header);
  stream_.append(reinterpret_cast<const char*>(blockStart_), blockSize_);
}

void BlockBuilder::finish() { flush(); }

}  // namespace tessaryn::lzfse
