#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "tessaryn/foundation/text/temporary_text.hpp"

namespace tessaryn {

// Words in the simple senses that rules over captured text use: pieces between white space, or runs
// of code points of one kind. Every piece is a part of the argument.

/// What happens to the empty pieces between two neighbouring separators and at the ends.
enum class EmptyPieces : std::uint8_t { omit, keep };

inline constexpr std::size_t unlimitedSplits = std::numeric_limits<std::size_t>::max();

/// The pieces between white-space characters (a character is white space when its first code point
/// is, so a carriage return and line feed are one separator). At most `maxSplits` splits are made;
/// the last piece then holds the rest of the text as it stands. Omitting empty pieces, a text of
/// white space only has no pieces.
std::vector<std::string_view> splitOnWhitespace(std::string_view text, std::size_t maxSplits = unlimitedSplits,
                                                EmptyPieces empty = EmptyPieces::omit);
template <TemporaryString Text>
std::vector<std::string_view> splitOnWhitespace(Text&&, std::size_t = unlimitedSplits,
                                                EmptyPieces = EmptyPieces::omit) = delete;

/// The maximal runs of code points that pass `isWordCodePoint`, in order; every other code point
/// separates words. For example `wordsOf(text, isAlphanumeric)` splits "let's go" into "let", "s"
/// and "go".
std::vector<std::string_view> wordsOf(std::string_view text, bool (*isWordCodePoint)(char32_t));
template <TemporaryString Text>
std::vector<std::string_view> wordsOf(Text&&, bool (*)(char32_t)) = delete;

/// The byte offset of the last white-space character, where a cut at a word boundary ends; nothing
/// when the text has none.
std::optional<std::size_t> lastWhitespaceCharacter(std::string_view text);

}  // namespace tessaryn
