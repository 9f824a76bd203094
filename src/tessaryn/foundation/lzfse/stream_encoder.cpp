// Belongs to lzfse.hpp: the encoding of bytes into a stream.

#include <algorithm>

#include "tessaryn/foundation/core/little_endian.hpp"
#include "tessaryn/foundation/lzfse/block_builder.hpp"
#include "tessaryn/foundation/lzfse/lzfse.hpp"
#include "tessaryn/foundation/lzfse/match_finder.hpp"
#include "tessaryn/foundation/lzfse/stream_format.hpp"

namespace tessaryn {
namespace {

using namespace lzfse;

void appendMagic(std::string& stream, std::uint32_t magic) {
  char bytes[magicSize];
  storeLittle(bytes, magic);
  stream.append(bytes, sizeof bytes);
}

/// An empty input still gets one block, as other encoders write it.
std::string emptyStream() {
  std::string stream;
  appendMagic(stream, uncompressedMagic);
  stream.append(4, '\0');
  appendMagic(stream, endOfStreamMagic);
  return stream;
}

}  // namespace

std::string lzfseEncode(std::string_view bytes) {
  if (bytes.empty()) return emptyStream();
  std::string stream;
  stream.reserve(bytes.size() / 2 + 64);
  const auto* input = reinterpret_cast<const std::uint8_t*>(bytes.data());
  BlockBuilder builder(input, stream);
  // Matches stay within one piece, whose positions the match finder holds in 32 bits.
  MatchFinder finder;
  for (std::size_t offset = 0; offset < bytes.size(); offset += MatchFinder::largestInput) {
    finder.parse(input + offset, std::min(bytes.size() - offset, MatchFinder::largestInput), builder);
  }
  builder.finish();
  appendMagic(stream, endOfStreamMagic);
  return stream;
}

}  // namespace tessaryn
