#pragma once

#include <compare>
#include <string>
#include <string_view>

namespace tessaryn {

/// The text in Normalization Form C: accents composed with their letters wherever Unicode has a
/// composed character, so that texts that look the same have the same bytes.
std::string nfc(std::string_view text);

/// Whether the text is already in Normalization Form C.
bool isNfc(std::string_view text);

/// Orders texts as their NFC forms compare, code point by code point, so that the way an accent is
/// encoded does not move a text. Texts whose NFC forms are the same are ordered by their bytes: only
/// texts with equal bytes are equivalent.
std::strong_ordering compareInNfc(std::string_view first, std::string_view second);

/// The order of `compareInNfc` for ordered containers, as in `std::set<std::string, NfcOrder>`.
struct NfcOrder {
  using is_transparent = void;
  bool operator()(std::string_view first, std::string_view second) const { return compareInNfc(first, second) < 0; }
};

/// The text in Normalization Form D: composed characters taken apart into letters and marks.
std::string nfd(std::string_view text);

}  // namespace tessaryn
