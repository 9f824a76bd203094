#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// The one way texts are shortened for display: titles, subjects, app names, recall texts and
/// reference titles all go through it, so a shortened text always looks the same.
namespace tessaryn::ActivityDisplayText {

/// The text unchanged (not even trimmed) when it has at most `limit` characters. A longer text is
/// cut to its first `limit` − 1 characters, then before the last white space of that prefix when
/// it has one, trimmed, and ended with "…"; so the result never has more than `limit` characters.
/// The empty string for a limit below 1.
std::string truncate(std::string_view text, std::int64_t limit);

}  // namespace tessaryn::ActivityDisplayText
