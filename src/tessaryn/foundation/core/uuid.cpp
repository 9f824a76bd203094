#include "tessaryn/foundation/core/uuid.hpp"

#include <openssl/rand.h>

#include <stdexcept>

namespace tessaryn {
namespace {

constexpr std::string_view upperDigits = "0123456789ABCDEF";
constexpr std::string_view lowerDigits = "0123456789abcdef";
constexpr std::size_t textLength = 36;

bool isHyphenPosition(std::size_t index) { return index == 8 || index == 13 || index == 18 || index == 23; }

std::optional<std::uint8_t> hexValue(char character) {
  if (character >= '0' && character <= '9') return static_cast<std::uint8_t>(character - '0');
  if (character >= 'a' && character <= 'f') return static_cast<std::uint8_t>(character - 'a' + 10);
  if (character >= 'A' && character <= 'F') return static_cast<std::uint8_t>(character - 'A' + 10);
  return std::nullopt;
}

std::string format(const Uuid::Bytes& bytes, std::string_view digits) {
  std::string text;
  text.reserve(textLength);
  for (std::size_t index = 0; index < bytes.size(); ++index) {
    if (index == 4 || index == 6 || index == 8 || index == 10) text.push_back('-');
    text.push_back(digits[bytes[index] >> 4]);
    text.push_back(digits[bytes[index] & 0x0F]);
  }
  return text;
}

}  // namespace

Uuid Uuid::random() {
  Bytes bytes;
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    throw std::runtime_error("The system's random source failed.");
  }
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return Uuid(bytes);
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
  if (text.size() != textLength) return std::nullopt;
  Bytes bytes{};
  std::size_t nibble = 0;
  for (std::size_t index = 0; index < text.size(); ++index) {
    if (isHyphenPosition(index)) {
      if (text[index] != '-') return std::nullopt;
      continue;
    }
    const auto value = hexValue(text[index]);
    if (!value) return std::nullopt;
    auto& byte = bytes[nibble / 2];
    byte = static_cast<std::uint8_t>(nibble % 2 == 0 ? *value << 4 : byte | *value);
    ++nibble;
  }
  return Uuid(bytes);
}

std::string Uuid::text() const { return format(bytes_, upperDigits); }

std::string Uuid::lowercaseText() const { return format(bytes_, lowerDigits); }

bool Uuid::isNil() const { return bytes_ == Bytes{}; }

}  // namespace tessaryn

std::size_t std::hash<tessaryn::Uuid>::operator()(const tessaryn::Uuid& uuid) const noexcept {
  std::size_t value = 0;
  for (const auto byte : uuid.bytes()) value = value * 131 + byte;
  return value;
}
