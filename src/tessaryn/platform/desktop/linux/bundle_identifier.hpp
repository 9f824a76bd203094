#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessaryn::desktop {

/// Limit of an identifier in bytes.
inline constexpr std::size_t maximumBundleIdentifierBytes = 255;

/// Whether a text can serve as an application's identifier: 1 to 255 bytes, no white space and no
/// control characters.
bool isValidBundleIdentifier(std::string_view identifier);

/// The identifier for an application that Linux knows as `name`, its desktop-entry ID or window
/// class. Browsers get the identifiers that the browser rules are written for ("chromium" and
/// "Chromium" become "org.chromium.Chromium"), so that their protections apply; every other name
/// stands for itself. Absent when the result is not a valid identifier.
std::optional<std::string> bundleIdentifierFor(std::string_view name);

}  // namespace tessaryn::desktop
