#pragma once

#include <cstddef>
#include <string_view>

namespace tessaryn::desktop {

/// Limit of an identifier in bytes.
inline constexpr std::size_t maximumBundleIdentifierBytes = 255;

/// Whether a text can serve as an application's identifier: 1 to 255 bytes, no white space and no
/// control characters.
bool isValidBundleIdentifier(std::string_view identifier);

}  // namespace tessaryn::desktop
