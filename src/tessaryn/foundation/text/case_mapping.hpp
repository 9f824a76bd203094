#pragma once

#include <compare>
#include <string>
#include <string_view>

namespace tessaryn {

// Case by the Unicode mappings, the same for every locale. Each code point maps on its own, without
// looking at its neighbours: "ß" upper-cases to "SS", "İ" lower-cases to "i̇", and a capital sigma
// always lower-cases to "σ", also at the end of a word.

std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);

/// Full case folding, the form in which texts that differ only by case are equal.
std::string caseFolded(std::string_view text);

/// The form in which two texts compare without regard to case or to how accents are encoded: case
/// folded, then in NFC.
std::string comparisonKey(std::string_view text);

/// Whether the texts are equal without regard to case or to how accents are encoded.
bool equalsIgnoringCase(std::string_view first, std::string_view second);

/// Whether `part` occurs in `text` without regard to case or to how accents are encoded. An empty
/// `part` occurs in every text.
bool containsIgnoringCase(std::string_view text, std::string_view part);

/// Orders texts by their comparison keys, code point by code point.
std::strong_ordering compareIgnoringCase(std::string_view first, std::string_view second);

}  // namespace tessaryn
