// Belongs to lzfse.hpp: the decoding of a stream, block by block, and its decoded size.

#include <cstring>
#include <limits>
#include <string>

#include "tessaryn/foundation/core/little_endian.hpp"
#include "tessaryn/foundation/lzfse/decode_output.hpp"
#include "tessaryn/foundation/lzfse/entropy_block_decoder.hpp"
#include "tessaryn/foundation/lzfse/entropy_block_header.hpp"
#include "tessaryn/foundation/lzfse/lzfse.hpp"
#include "tessaryn/foundation/lzfse/lzvn_decoder.hpp"
#include "tessaryn/foundation/lzfse/stream_error.hpp"
#include "tessaryn/foundation/lzfse/stream_format.hpp"

namespace tessaryn {
namespace {

using namespace lzfse;

/// Output set aside before decoding, per byte of input: enough for ordinary streams, and a bound on
/// what a stream that only declares a large size can make the decoder allocate.
constexpr std::size_t initialRoomPerInputByte = 32;
constexpr std::size_t initialRoomMinimum = 1 << 20;

std::size_t initialRoomFor(std::size_t streamSize) {
  if (streamSize > std::numeric_limits<std::size_t>::max() / (2 * initialRoomPerInputByte)) {
    return std::numeric_limits<std::size_t>::max();
  }
  return streamSize * initialRoomPerInputByte + initialRoomMinimum;
}

/// Where one block sits in the stream, and what it declares.
struct BlockFrame {
  std::uint32_t magic = 0;
  std::size_t offset = 0;
  std::size_t size = 0;
  std::uint32_t outputSize = 0;
  std::size_t headerSize = 0;
};

void requireBytes(std::string_view stream, std::size_t offset, std::size_t count) {
  if (stream.size() - offset < count) refuseStream("The LZFSE data ends inside a block.");
}

/// The counts are checked again with the whole header; here they bound what the block may declare.
void requirePlausibleEntropyBlock(const EntropyBlockExtent& extent) {
  if (extent.literalCount > maxLiteralsPerBlock) refuseStream("An LZFSE block header has an invalid literal count.");
  if (extent.tripleCount > maxTriplesPerBlock) refuseStream("An LZFSE block header has too many triples.");
  if (extent.outputSize > largestEntropyBlockOutput(extent.literalCount, extent.tripleCount)) {
    refuseStream("An LZFSE block declares more output than its literals and triples can make.");
  }
}

BlockFrame entropyFrame(const EntropyBlockExtent& extent, std::uint32_t magic, std::size_t offset) {
  requirePlausibleEntropyBlock(extent);
  return {magic, offset, static_cast<std::size_t>(extent.headerSize + extent.payloadSize), extent.outputSize,
          static_cast<std::size_t>(extent.headerSize)};
}

/// The frame of the block at `offset`, checked to lie within the stream.
BlockFrame frameAt(std::string_view stream, std::size_t offset) {
  if (stream.size() - offset < magicSize) refuseStream("The LZFSE data ends without its end-of-stream marker.");
  const char* block = stream.data() + offset;
  const std::uint32_t magic = load32(block);
  BlockFrame frame;
  if (magic == endOfStreamMagic) {
    frame = {magic, offset, magicSize, 0, magicSize};
  } else if (magic == uncompressedMagic) {
    requireBytes(stream, offset, uncompressedHeaderSize);
    const std::uint32_t size = load32(block + 4);
    frame = {magic, offset, uncompressedHeaderSize + std::size_t{size}, size, uncompressedHeaderSize};
  } else if (magic == lzvnMagic) {
    requireBytes(stream, offset, lzvnHeaderSize);
    const std::uint32_t outputSize = load32(block + 4);
    const std::uint32_t payloadSize = load32(block + 8);
    if (outputSize > largestLzvnOutputPerPayloadByte * payloadSize) {
      refuseStream("An LZVN block declares more output than its payload can make.");
    }
    frame = {magic, offset, lzvnHeaderSize + std::size_t{payloadSize}, outputSize, lzvnHeaderSize};
  } else if (magic == packedEntropyMagic) {
    requireBytes(stream, offset, packedFixedHeaderSize);
    const auto extent = readPackedExtent(stream.substr(offset));
    if (extent.headerSize < packedFixedHeaderSize) refuseStream("An LZFSE block header has an invalid size.");
    frame = entropyFrame(extent, magic, offset);
  } else if (magic == plainEntropyMagic) {
    requireBytes(stream, offset, plainHeaderSize);
    frame = entropyFrame(readPlainExtent(stream.substr(offset)), magic, offset);
  } else {
    refuseStream("The LZFSE data holds a block of unknown kind.");
  }
  requireBytes(stream, offset, frame.size);
  return frame;
}

/// Walks the block frames up to the end-of-stream marker and sums what they declare.
std::uint64_t declaredSize(std::string_view stream, std::uint64_t outputLimit) {
  std::uint64_t total = 0;
  std::size_t offset = 0;
  for (;;) {
    const BlockFrame frame = frameAt(stream, offset);
    total += frame.outputSize;
    if (total > outputLimit) {
      refuseStream("The LZFSE data decodes to more than the " + std::to_string(outputLimit) +
                   " bytes that are allowed.");
    }
    offset += frame.size;
    if (frame.magic == endOfStreamMagic) break;
  }
  if (offset != stream.size()) refuseStream("The LZFSE data has bytes after its end-of-stream marker.");
  return total;
}

class StreamDecoder {
 public:
  StreamDecoder(std::string_view stream, std::size_t size)
      : stream_(stream), output_(size, initialRoomFor(stream.size())) {}

  std::string run() && {
    for (std::size_t offset = 0;;) {
      const BlockFrame frame = frameAt(stream_, offset);
      if (frame.magic == endOfStreamMagic) break;
      output_.reserve(frame.outputSize);
      decodeBlock(frame);
      offset += frame.size;
    }
    return std::move(output_).finish();
  }

 private:
  void decodeBlock(const BlockFrame& frame) {
    const std::string_view header = stream_.substr(frame.offset, frame.headerSize);
    const std::string_view payload = stream_.substr(frame.offset + frame.headerSize, frame.size - frame.headerSize);
    if (frame.magic == uncompressedMagic) {
      std::memcpy(output_.begin() + output_.position, payload.data(), payload.size());
      output_.position += payload.size();
    } else if (frame.magic == lzvnMagic) {
      decodeLzvnPayload(payload, frame.outputSize, output_);
    } else {
      const EntropyBlockHeader entropyHeader =
          frame.magic == packedEntropyMagic ? readPackedHeader(header) : readPlainHeader(header);
      const std::string_view literals = payload.substr(0, entropyHeader.literalPayloadBytes);
      entropy_.decode(entropyHeader, literals, payload.substr(literals.size()), output_);
    }
  }

  std::string_view stream_;
  DecodeOutput output_;
  EntropyBlockDecoder entropy_;
};

}  // namespace

std::string lzfseDecode(std::string_view bytes, std::size_t outputLimit) {
  const std::uint64_t size = declaredSize(bytes, outputLimit);
  return StreamDecoder(bytes, static_cast<std::size_t>(size)).run();
}

std::uint64_t lzfseDecodedSize(std::string_view bytes) {
  return declaredSize(bytes, std::numeric_limits<std::uint64_t>::max());
}

}  // namespace tessaryn
