#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaryn {

/// A 128-bit identifier. Its text is the 36-character hyphenated form in upper case; parsing
/// accepts either case.
class Uuid {
 public:
  using Bytes = std::array<std::uint8_t, 16>;

  /// The nil identifier, all zero.
  constexpr Uuid() = default;
  constexpr explicit Uuid(const Bytes& bytes) : bytes_(bytes) {}

  /// A fresh random (version 4) identifier from the system's random source.
  static Uuid random();

  /// The identifier written as `text`, or nothing when it is not 8-4-4-4-12 hexadecimal digits.
  static std::optional<Uuid> parse(std::string_view text);

  /// "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
  std::string text() const;
  /// The same in lower case, for file names and keys that other programs write in lower case.
  std::string lowercaseText() const;

  const Bytes& bytes() const { return bytes_; }
  bool isNil() const;

  auto operator<=>(const Uuid&) const = default;

 private:
  Bytes bytes_{};
};

}  // namespace tessaryn

template <>
struct std::hash<tessaryn::Uuid> {
  std::size_t operator()(const tessaryn::Uuid& uuid) const noexcept;
};
