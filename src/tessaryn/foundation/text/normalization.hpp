#pragma once

#include <string>
#include <string_view>

namespace tessaryn {

/// The text in Normalization Form C: accents composed with their letters wherever Unicode has a
/// composed character, so that texts that look the same have the same bytes.
std::string nfc(std::string_view text);

/// Whether the text is already in Normalization Form C.
bool isNfc(std::string_view text);

/// The text in Normalization Form D: composed characters taken apart into letters and marks.
std::string nfd(std::string_view text);

}  // namespace tessaryn
