#include "tessaryn/foundation/json/value.hpp"

#include "tessaryn/foundation/core/checked_number.hpp"
#include "tessaryn/foundation/json/coding_error.hpp"

namespace tessaryn::json {
namespace {

constexpr std::string_view kindNames[] = {"null",     "a Boolean", "an integer", "an integer",
                                          "a number", "a string",  "an array",   "an object"};

[[noreturn]] void mismatch(std::string_view expected, Value::Kind found) {
  throw DecodingError("Expected " + std::string(expected) + ", found " +
                      std::string(kindNames[static_cast<int>(found)]) + ".");
}

[[noreturn]] void outOfRange(std::string_view type) {
  throw DecodingError("The number does not fit in a " + std::string(type) + ".");
}

}  // namespace

bool Value::asBool() const {
  if (const auto* boolean = std::get_if<bool>(&data_)) return *boolean;
  mismatch("a Boolean", kind());
}

std::int64_t Value::asInt64() const {
  if (const auto* integer = std::get_if<std::int64_t>(&data_)) return *integer;
  if (std::holds_alternative<std::uint64_t>(data_)) outOfRange("64-bit signed integer");
  if (const auto* real = std::get_if<double>(&data_)) {
    if (const auto exact = exactInteger<std::int64_t>(*real)) return *exact;
    outOfRange("64-bit signed integer");
  }
  mismatch("an integer", kind());
}

std::uint64_t Value::asUInt64() const {
  if (const auto* integer = std::get_if<std::uint64_t>(&data_)) return *integer;
  if (const auto* integer = std::get_if<std::int64_t>(&data_)) {
    if (*integer < 0) outOfRange("64-bit unsigned integer");
    return static_cast<std::uint64_t>(*integer);
  }
  if (const auto* real = std::get_if<double>(&data_)) {
    if (const auto exact = exactInteger<std::uint64_t>(*real)) return *exact;
    outOfRange("64-bit unsigned integer");
  }
  mismatch("an integer", kind());
}

double Value::asDouble() const {
  if (const auto* real = std::get_if<double>(&data_)) return *real;
  if (const auto* integer = std::get_if<std::int64_t>(&data_)) return static_cast<double>(*integer);
  if (const auto* integer = std::get_if<std::uint64_t>(&data_)) return static_cast<double>(*integer);
  mismatch("a number", kind());
}

const std::string& Value::asString() const {
  if (const auto* text = std::get_if<std::string>(&data_)) return *text;
  mismatch("a string", kind());
}

const Value::Array& Value::asArray() const {
  if (const auto* array = std::get_if<Array>(&data_)) return *array;
  mismatch("an array", kind());
}

Value::Array& Value::asArray() {
  if (auto* array = std::get_if<Array>(&data_)) return *array;
  mismatch("an array", kind());
}

const Value::Object& Value::asObject() const {
  if (const auto* object = std::get_if<Object>(&data_)) return *object;
  mismatch("an object", kind());
}

Value::Object& Value::asObject() {
  if (auto* object = std::get_if<Object>(&data_)) return *object;
  mismatch("an object", kind());
}

const Value* Value::find(std::string_view key) const {
  const auto* object = std::get_if<Object>(&data_);
  if (!object) return nullptr;
  const auto member = object->find(key);
  return member == object->end() ? nullptr : &member->second;
}

const Value& Value::at(std::string_view key) const {
  const auto& object = asObject();
  const auto member = object.find(key);
  if (member == object.end()) throw DecodingError(std::string(key), "Missing key.");
  return member->second;
}

Value& Value::operator[](std::string_view key) {
  if (isNull()) data_ = Object();
  auto& object = asObject();
  auto member = object.find(key);
  if (member == object.end()) member = object.emplace(std::string(key), Value()).first;
  return member->second;
}

bool Value::operator==(const Value& other) const { return data_ == other.data_; }

}  // namespace tessaryn::json
