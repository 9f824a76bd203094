#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessaryn {

/// The UTF-16 code units of the text: the length that stored passage positions and the desktop's
/// text interfaces count in. Code points above U+FFFF take two units.
std::size_t utf16Length(std::string_view text);

/// The UTF-16 form of a text.
std::u16string toUtf16(std::string_view text);

/// The UTF-8 form of UTF-16 units; a lone surrogate becomes U+FFFD.
std::string fromUtf16(std::u16string_view units);

}  // namespace tessaryn
