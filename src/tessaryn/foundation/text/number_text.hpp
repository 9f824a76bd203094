#pragma once

#include <optional>
#include <string_view>

namespace tessaryn {

/// The floating-point number that the whole text spells, read as the C library reads it in the C
/// locale ("1.5", "-2e3", "0x1p4", "inf", "nan"), whatever the process's locale. Nothing when the text
/// is empty, holds white space anywhere, or has anything left after the number.
std::optional<double> wholeNumber(std::string_view text);

}  // namespace tessaryn
