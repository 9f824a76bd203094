#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "tessaryn/foundation/text/temporary_text.hpp"
#include "tessaryn/foundation/text/words.hpp"

namespace tessaryn {

/// The pieces between line breaks (U+000A to U+000D, U+0085, U+2028 and U+2029; a carriage return
/// followed by a line feed is one break). At most `maxSplits` splits are made; the last piece then
/// holds the rest of the text as it stands. Every piece is a part of the argument.
std::vector<std::string_view> splitLines(std::string_view text, std::size_t maxSplits = unlimitedSplits,
                                         EmptyPieces empty = EmptyPieces::omit);
template <TemporaryString Text>
std::vector<std::string_view> splitLines(Text&&, std::size_t = unlimitedSplits,
                                         EmptyPieces = EmptyPieces::omit) = delete;

}  // namespace tessaryn
