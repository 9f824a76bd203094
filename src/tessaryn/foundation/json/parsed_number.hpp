#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tessaryn/foundation/json/coder.hpp"
#include "tessaryn/foundation/json/value.hpp"

namespace tessaryn::json::detail {

/// A number as the parser met it: integers exact, and the text as written so that a real number
/// is read once, correctly rounded, by the type that receives it.
struct Number {
  enum class Kind : std::uint8_t { signedInteger, unsignedInteger, real };
  Kind kind = Kind::signedInteger;
  std::int64_t signedValue = 0;
  std::uint64_t unsignedValue = 0;
  double real = 0;
  /// Empty when the number comes from a `Value` rather than from text.
  std::string_view text;
};

/// The number as written, or as the shortest text of its value when it was not read from text.
std::string numberText(const Number& number);
/// The number as a double; real numbers keep the value the parser gave them.
double realOf(const Number& number);
/// The number correctly rounded to a float; throws `DecodingError` when it is too large for one.
float float32Of(const Number& number);
/// The bits of an integer that fits `shape`, sign-extended for signed shapes. Throws
/// `DecodingError` for a fraction or a value outside the shape's range.
std::uint64_t integerBits(const Number& number, IntegerShape shape);
/// The number as a JSON value, integers exact.
Value valueOfNumber(const Number& number);

}  // namespace tessaryn::json::detail
