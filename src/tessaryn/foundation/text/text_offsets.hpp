#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tessaryn {

// Positions in one text in three units: bytes of its UTF-8, code points (which the desktop's
// accessibility bus counts), and UTF-16 code units (which stored passage positions count). Each
// conversion gives nothing when the offset lies past the end of the text or inside one code point
// (a byte inside a sequence, the second unit of a surrogate pair). Offsets equal to the length of the
// text are valid and convert to the other length. For offsets in characters see "graphemes.hpp".

std::optional<std::size_t> byteOffsetFromUtf16(std::string_view text, std::size_t utf16Offset);
std::optional<std::size_t> byteOffsetFromCodePoints(std::string_view text, std::size_t codePointOffset);

std::optional<std::size_t> utf16OffsetFromBytes(std::string_view text, std::size_t byteOffset);
std::optional<std::size_t> utf16OffsetFromCodePoints(std::string_view text, std::size_t codePointOffset);

std::optional<std::size_t> codePointOffsetFromBytes(std::string_view text, std::size_t byteOffset);
std::optional<std::size_t> codePointOffsetFromUtf16(std::string_view text, std::size_t utf16Offset);

}  // namespace tessaryn
