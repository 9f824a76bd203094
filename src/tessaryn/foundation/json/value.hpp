#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tessaryn/foundation/json/options.hpp"

namespace tessaryn::json {

/// Any JSON value, untyped and mutable, for documents without a record and for the hooks of
/// irregular records. A null member is kept apart from a missing one, and integers stay exact over
/// the whole signed and unsigned 64-bit ranges: a whole number is an integer when it was written as
/// one (an unsigned integer only above the signed range), and a real number otherwise. Objects keep
/// their members in key order, which is the order they are written in.
class Value {
 public:
  enum class Kind : std::uint8_t { null, boolean, integer, unsignedInteger, real, string, array, object };
  using Array = std::vector<Value>;
  using Object = std::map<std::string, Value, std::less<>>;

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool boolean) : data_(boolean) {}
  template <std::signed_integral Integer>
  Value(Integer integer) : data_(static_cast<std::int64_t>(integer)) {}
  template <std::unsigned_integral Integer>
    requires(!std::same_as<Integer, bool>)
  Value(Integer integer) {
    if (integer <= static_cast<std::uint64_t>(INT64_MAX))
      data_ = static_cast<std::int64_t>(integer);
    else
      data_ = static_cast<std::uint64_t>(integer);
  }
  Value(double real) : data_(real) {}
  Value(std::string text) : data_(std::move(text)) {}
  Value(std::string_view text) : data_(std::string(text)) {}
  Value(const char* text) : data_(std::string(text)) {}
  Value(Array array) : data_(std::move(array)) {}
  Value(Object object) : data_(std::move(object)) {}

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool isNull() const { return kind() == Kind::null; }
  bool isBool() const { return kind() == Kind::boolean; }
  /// A signed or unsigned integer; a real number with no fraction is not one.
  bool isInteger() const { return kind() == Kind::integer || kind() == Kind::unsignedInteger; }
  bool isNumber() const { return isInteger() || kind() == Kind::real; }
  bool isString() const { return kind() == Kind::string; }
  bool isArray() const { return kind() == Kind::array; }
  bool isObject() const { return kind() == Kind::object; }

  // Typed reads for hooks: each throws `DecodingError` when the value has another kind.
  bool asBool() const;
  /// Any number that is a whole number within the range: 3 and 3.0 give 3, 3.5 fails.
  std::int64_t asInt64() const;
  std::uint64_t asUInt64() const;
  /// Any number.
  double asDouble() const;
  const std::string& asString() const;
  const Array& asArray() const;
  Array& asArray();
  const Object& asObject() const;
  Object& asObject();

  /// The member named `key`, or nothing when there is no such member or this is not an object.
  const Value* find(std::string_view key) const;
  /// The member named `key`; throws `DecodingError` naming the key when it is missing.
  const Value& at(std::string_view key) const;
  /// The member named `key`, added as null when missing; a null value first becomes an empty object.
  Value& operator[](std::string_view key);

  bool operator==(const Value& other) const;

 private:
  std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, double, std::string, Array, Object> data_;
};

/// Reads JSON text into a `Value`; throws `DecodingError` for text that is not JSON or exceeds the
/// limits.
Value parse(std::string_view text, const Limits& limits = {});

}  // namespace tessaryn::json
