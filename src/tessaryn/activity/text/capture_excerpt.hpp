#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// Shortens a text that is longer than its room by keeping its beginning and its end and marking
/// the cut, instead of dropping the end silently; and shares one character budget among several
/// texts so that each can be shortened to its share.
namespace tessaryn::ActivityCaptureExcerpt {

/// Stands where the middle of a text was left out: 23 characters, line breaks included.
inline constexpr std::string_view marker = "\n[… visible excerpt …]\n";

/// The text unchanged when it has at most `limit` characters. A longer one becomes about two
/// fifths of the room from its head, the marker and the rest from its tail: exactly `limit`
/// characters. When the room is too small to show any text (63 characters or less) it is the
/// trimmed marker cut to the limit; the empty string for a limit below 1.
std::string excerpt(std::string_view text, std::int64_t limit);

/// One allotment per need, in the same order, shared out in rounds of equal shares of at least
/// one character: no allotment exceeds its need (a negative need gets nothing), together they
/// never exceed the budget, and what a small need cannot use goes to the larger ones.
std::vector<std::int64_t> allocate(const std::vector<std::int64_t>& needs, std::int64_t budget);

}  // namespace tessaryn::ActivityCaptureExcerpt
