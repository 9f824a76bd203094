#include "tessaryn/foundation/json/parsed_number.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "tessaryn/foundation/core/checked_number.hpp"
#include "tessaryn/foundation/json/coding_error.hpp"

namespace tessaryn::json::detail {
namespace {

std::string integerName(IntegerShape shape) {
  return std::to_string(shape.size * 8) + "-bit " + (shape.isSigned ? "signed" : "unsigned") + " integer";
}

}  // namespace

std::string numberText(const Number& number) {
  if (!number.text.empty()) return std::string(number.text);
  switch (number.kind) {
    case Number::Kind::signedInteger:
      return std::to_string(number.signedValue);
    case Number::Kind::unsignedInteger:
      return std::to_string(number.unsignedValue);
    case Number::Kind::real:
      break;
  }
  char digits[32];
  const auto result = std::to_chars(digits, digits + sizeof digits, number.real);
  return std::string(digits, result.ptr);
}

double realOf(const Number& number) {
  switch (number.kind) {
    case Number::Kind::signedInteger:
      return static_cast<double>(number.signedValue);
    case Number::Kind::unsignedInteger:
      return static_cast<double>(number.unsignedValue);
    case Number::Kind::real:
      break;
  }
  return number.real;
}

float float32Of(const Number& number) {
  if (number.text.empty()) return static_cast<float>(realOf(number));
  float value = 0;
  const char* begin = number.text.data();
  const auto result = std::from_chars(begin, begin + number.text.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Too small for a float reads as zero; too large has no float.
    if (std::abs(realOf(number)) > 1) throw DecodingError("Number " + numberText(number) + " does not fit in a float.");
    return std::copysign(0.0f, static_cast<float>(realOf(number)));
  }
  return value;
}

std::uint64_t integerBits(const Number& number, IntegerShape shape) {
  const auto outOfRange = [&] {
    return DecodingError("Number " + numberText(number) + " does not fit in a " + integerName(shape) + ".");
  };
  if (number.kind == Number::Kind::real && number.real != std::trunc(number.real)) {
    throw DecodingError("Expected an integer, found " + numberText(number) + ".");
  }
  const unsigned bits = shape.size * 8u;
  if (shape.isSigned) {
    std::int64_t value = 0;
    if (number.kind == Number::Kind::signedInteger) {
      value = number.signedValue;
    } else if (number.kind == Number::Kind::unsignedInteger) {
      throw outOfRange();
    } else {
      const auto exact = exactInteger<std::int64_t>(number.real);
      if (!exact) throw outOfRange();
      value = *exact;
    }
    const std::int64_t highest =
        bits == 64 ? std::numeric_limits<std::int64_t>::max() : (std::int64_t{1} << (bits - 1)) - 1;
    if (value > highest || value < -highest - 1) throw outOfRange();
    return static_cast<std::uint64_t>(value);
  }
  std::uint64_t value = 0;
  if (number.kind == Number::Kind::signedInteger) {
    if (number.signedValue < 0) throw outOfRange();
    value = static_cast<std::uint64_t>(number.signedValue);
  } else if (number.kind == Number::Kind::unsignedInteger) {
    value = number.unsignedValue;
  } else {
    const auto exact = exactInteger<std::uint64_t>(number.real);
    if (!exact) throw outOfRange();
    value = *exact;
  }
  const std::uint64_t highest = bits == 64 ? std::numeric_limits<std::uint64_t>::max() : (std::uint64_t{1} << bits) - 1;
  if (value > highest) throw outOfRange();
  return value;
}

Value valueOfNumber(const Number& number) {
  switch (number.kind) {
    case Number::Kind::signedInteger:
      return Value(number.signedValue);
    case Number::Kind::unsignedInteger:
      return Value(number.unsignedValue);
    case Number::Kind::real:
      break;
  }
  return Value(number.real);
}

}  // namespace tessaryn::json::detail
