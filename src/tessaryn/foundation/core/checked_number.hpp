#pragma once

#include <concepts>
#include <limits>
#include <optional>
#include <utility>

namespace tessaryn {

/// `a + b`, held at the type's bounds instead of overflowing. Counters decoded from outside input are
/// summed with this, so a hostile value cannot wrap a total round.
template <std::integral Integer>
constexpr Integer saturatingAdd(Integer a, Integer b) {
  Integer sum{};
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<Integer>::max() : std::numeric_limits<Integer>::min();
}

template <std::integral Integer>
constexpr Integer saturatingSubtract(Integer a, Integer b) {
  Integer difference{};
  if (!__builtin_sub_overflow(a, b, &difference)) return difference;
  return b < 0 ? std::numeric_limits<Integer>::max() : std::numeric_limits<Integer>::min();
}

template <std::integral Integer>
constexpr Integer saturatingMultiply(Integer a, Integer b) {
  Integer product{};
  if (!__builtin_mul_overflow(a, b, &product)) return product;
  return (a < 0) == (b < 0) ? std::numeric_limits<Integer>::max() : std::numeric_limits<Integer>::min();
}

/// `a + b`, or nothing when it would overflow.
template <std::integral Integer>
constexpr std::optional<Integer> checkedAdd(Integer a, Integer b) {
  Integer sum{};
  if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
  return sum;
}

template <std::integral Integer>
constexpr std::optional<Integer> checkedMultiply(Integer a, Integer b) {
  Integer product{};
  if (__builtin_mul_overflow(a, b, &product)) return std::nullopt;
  return product;
}

/// `value` as `Target`, or nothing when it does not fit.
template <std::integral Target, std::integral Source>
constexpr std::optional<Target> checkedCast(Source value) {
  if (!std::in_range<Target>(value)) return std::nullopt;
  return static_cast<Target>(value);
}

/// A floating-point value as an integer when it is finite, whole and within the type's range.
template <std::integral Target>
constexpr std::optional<Target> exactInteger(double value) {
  constexpr double lowest = static_cast<double>(std::numeric_limits<Target>::min());
  // The largest value is not representable as a double; 2^(digits) is, and is one past the range.
  constexpr double pastHighest = 2.0 * static_cast<double>((std::numeric_limits<Target>::max() >> 1) + 1);
  if (!(value >= lowest && value < pastHighest)) return std::nullopt;
  const auto integer = static_cast<Target>(value);
  if (static_cast<double>(integer) != value) return std::nullopt;
  return integer;
}

}  // namespace tessaryn
