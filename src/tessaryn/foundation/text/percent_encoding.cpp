#include "tessaryn/foundation/text/percent_encoding.hpp"

#include <optional>

#include "tessaryn/foundation/text/utf8.hpp"

namespace tessaryn {
namespace {

bool isUnreserved(char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || byte == '-' ||
         byte == '.' || byte == '_' || byte == '~';
}

bool isSubDelimiter(char byte) { return std::string_view("!$&'()*+,;=").find(byte) != std::string_view::npos; }

bool isAllowed(char byte, UrlPart part) {
  if (isUnreserved(byte)) return true;
  switch (part) {
    case UrlPart::user:
    case UrlPart::host:
      return isSubDelimiter(byte);
    case UrlPart::password:
      return isSubDelimiter(byte) || byte == ':';
    case UrlPart::path:
      return isSubDelimiter(byte) || byte == ':' || byte == '@' || byte == '/';
    case UrlPart::queryItem:
      return (isSubDelimiter(byte) && byte != '&' && byte != '=') || byte == ':' || byte == '@' || byte == '/' ||
             byte == '?';
    case UrlPart::fragment:
      return isSubDelimiter(byte) || byte == ':' || byte == '@' || byte == '/' || byte == '?';
  }
  return false;
}

std::optional<int> hexValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return std::nullopt;
}

// The text with each byte for which `mustEncode` holds written as "%" and two upper-case hex digits.
template <class Predicate>
std::string encodedWhere(std::string_view text, Predicate mustEncode) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size());
  for (const char byte : text) {
    if (!mustEncode(byte)) {
      encoded.push_back(byte);
      continue;
    }
    const auto value = static_cast<unsigned char>(byte);
    encoded.push_back('%');
    encoded.push_back(digits[value >> 4]);
    encoded.push_back(digits[value & 0x0F]);
  }
  return encoded;
}

}  // namespace

std::string percentEncoded(std::string_view text, bool (*mustEncode)(char byte)) {
  return encodedWhere(text, mustEncode);
}

std::string percentEncoded(std::string_view text, UrlPart part) {
  return encodedWhere(text, [part](char byte) { return !isAllowed(byte, part); });
}

std::string percentDecoded(std::string_view text) {
  if (text.find('%') == std::string_view::npos) return repairUtf8(text);
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t offset = 0; offset < text.size(); ++offset) {
    if (text[offset] == '%' && offset + 2 < text.size()) {
      const auto high = hexValue(text[offset + 1]);
      const auto low = hexValue(text[offset + 2]);
      if (high && low) {
        bytes.push_back(static_cast<char>(*high << 4 | *low));
        offset += 2;
        continue;
      }
    }
    bytes.push_back(text[offset]);
  }
  return repairUtf8(bytes);
}

}  // namespace tessaryn
