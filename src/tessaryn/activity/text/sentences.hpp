#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "tessaryn/foundation/text/regex_match.hpp"
#include "tessaryn/foundation/text/temporary_text.hpp"

/// The one sentence scanner of captured text. Positions are byte offsets into the text.
///
/// A line break (U+000A to U+000D, U+0085, U+2028, U+2029) ends the current sentence just before
/// it, and the next sentence starts after it. A terminator (. ! ? 。 ！ ？), with any closing quotes
/// and brackets right after it, ends the sentence just after those closers when no quote or
/// bracket is still open and, for ".", the word before is not an abbreviation such as "e.g" or
/// "Dr". After . ! and ? the next character must also be white space or the end of the text (so
/// "3.5" and "example.com" stay whole); the full-width marks end a sentence without a following
/// space, since no-space scripts write none. The white space after a sentence starts the next one.
/// A quote or bracket left open ends at the next line break, so one stray mark cannot swallow the
/// rest of a text.
namespace tessaryn::ActivityFactualChecks {

/// Calls `visit(start, end)` for each sentence that holds more than white space, in text order;
/// the end positions increase strictly. A last sentence without a terminator ends at the end of
/// the text; a line break that ends the text belongs to no sentence.
void forEachSentence(std::string_view text, const std::function<void(std::size_t start, std::size_t end)>& visit);

/// The ranges that `forEachSentence` reports, untrimmed.
std::vector<ByteRange> sentenceRanges(std::string_view text);

/// The sentences trimmed of white space and line breaks, in order; none for a blank text.
std::vector<std::string_view> sentences(std::string_view text);
template <TemporaryString Text>
std::vector<std::string_view> sentences(Text&&) = delete;

}  // namespace tessaryn::ActivityFactualChecks
