#pragma once

#include <string>
#include <string_view>

#include "tessaryn/foundation/json/coder_of.hpp"
#include "tessaryn/foundation/json/coding_error.hpp"
#include "tessaryn/foundation/json/options.hpp"
#include "tessaryn/foundation/json/value.hpp"

/// Encoding and decoding of any coded type: records (aggregates with BOOST_DESCRIBE_STRUCT), enums,
/// optionals, vectors, sets, maps, enums with payload (variants), dates, UUIDs, bytes and
/// `json::Value`. docs/json.md lists the rules a record relies on. Most callers use the two rule
/// sets built on these, `TessarynJSON` for stored documents and `ActivityWire` for wire lines.
namespace tessaryn::json {

namespace detail {
std::string encodeText(const Coder& coder, const void* value, const EncodingOptions& options);
void decodeText(const Coder& coder, void* target, std::string_view text, const DecodingOptions& options);
Value valueOf(const Coder& coder, const void* value);
void decodeFromValue(const Coder& coder, void* target, const Value& value);
}  // namespace detail

/// The value as JSON text; throws `EncodingError`. Keys are sorted at every level and absent
/// optional members are left out.
template <class T>
std::string encode(const T& value, const EncodingOptions& options = {}) {
  return detail::encodeText(detail::coderOf<T>(), &value, options);
}

/// The value that `text` holds; throws `DecodingError`. Unknown keys are skipped without being
/// built, so decoding a few members of a large document costs little beyond reading its text.
template <class T>
T decode(std::string_view text, const DecodingOptions& options = {}) {
  T value{};
  detail::decodeText(detail::coderOf<T>(), &value, text, options);
  return value;
}

/// For hooks: the untyped form of a coded value, with the options of the encoding in progress
/// (dates in particular); outside an encoding, the defaults.
template <class T>
Value toValue(const T& value) {
  return detail::valueOf(detail::coderOf<T>(), &value);
}

/// For hooks: a coded value read from its untyped form, with the options of the decoding in
/// progress; throws `DecodingError`.
template <class T>
T fromValue(const Value& value) {
  T result{};
  detail::decodeFromValue(detail::coderOf<T>(), &result, value);
  return result;
}

}  // namespace tessaryn::json
