#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessaryn {

/// LZFSE compression of whole buffers in memory. The stream format and what the encoder writes are
/// described in docs/formats/lzfse.md.
///
/// The encoder is deterministic: the same input gives the same bytes on every machine, build and
/// thread, so stored streams may be compared byte for byte with a fresh encoding. Every stream it
/// writes decodes back to its input.
std::string lzfseEncode(std::string_view bytes);

/// The bytes of a whole stream. Damaged, truncated or hostile input, bytes after the end-of-stream
/// marker, and a stream that would decode to more than `outputLimit` bytes all throw
/// `TessarynError::configuration`; the check against the limit comes before any output is made, and
/// memory stays within the limit and a small multiple of the input.
std::string lzfseDecode(std::string_view bytes, std::size_t outputLimit);

/// The size that `lzfseDecode` yields for the stream, read from its block headers alone, without
/// decoding. Throws `TessarynError::configuration` when the block layout is damaged or truncated; a
/// damaged payload inside a sound layout is found only by decoding.
std::uint64_t lzfseDecodedSize(std::string_view bytes);

}  // namespace tessaryn
