#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessaryn {

/// The parts of a URL, each with the characters it may hold unencoded.
enum class UrlPart : std::uint8_t {
  user,       ///< Unreserved characters and sub-delimiters.
  password,   ///< As the user, and ":".
  host,       ///< As the user.
  path,       ///< As the user, and ":", "@" and "/".
  queryItem,  ///< As the path, and "?", but neither "&" nor "=", which separate items.
  fragment,   ///< As the path, and "?".
};

/// The text with every byte that `part` may not hold written as "%" and two upper-case hex digits.
std::string percentEncoded(std::string_view text, UrlPart part);

/// The text with every byte for which `mustEncode` holds written as "%" and two upper-case hex digits.
std::string percentEncoded(std::string_view text, bool (*mustEncode)(char byte));

/// The text with every "%" and two hex digits replaced by the byte they stand for. A "%" without two
/// hex digits stays as it is, "+" stays a plus, and bytes that do not make UTF-8 become U+FFFD.
std::string percentDecoded(std::string_view text);

}  // namespace tessaryn
