#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// The product version of this build and the rules for version texts.
namespace tessaryn::TessarynVersion {

/// "0.13.1", as a NUL-terminated string for C interfaces.
inline constexpr const char* currentCString = "0.13.1";
/// The same text; written once, so the two cannot differ.
inline constexpr std::string_view current = currentCString;

/// The 40 lower-case hexadecimal digits of the source revision this build was made from.
std::string_view revision();

/// Whether `text` is three dot-separated parts of ASCII digits, none empty and none with a leading zero
/// unless it is exactly "0": "0.13.1" and "10.0.0" are versions, "0.13", "0.13.01" and "1.2.x" are not.
bool isValid(std::string_view text);

/// major × 1000000 + minor × 1000 + patch, when minor and patch are at most 999 and major at most 2147.
/// Returned as 64 bits: the largest value, 2147999999, does not fit a signed 32-bit integer.
std::optional<std::int64_t> buildNumber(std::string_view version);

/// "0.13.1 (13001) 1a2b3c4": the version as given, then the build text in parentheses (computed from
/// the version when no build text is given; nothing when it is given empty), then the first seven
/// characters of the revision.
std::string displayText(std::string_view version, const std::optional<std::string>& build, std::string_view revision);

}  // namespace tessaryn::TessarynVersion
