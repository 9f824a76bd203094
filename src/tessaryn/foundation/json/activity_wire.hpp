#pragma once

#include <string>

#include "tessaryn/foundation/json/coding.hpp"

/// The form of every message that crosses the helper's process boundary: one JSON value on one
/// line, compact (no spaces, no line breaks), keys sorted at every level, "/" written as "\/", dates
/// as ISO 8601 text in UTC with milliseconds. Size safeguards on captured text measure this form.
namespace tessaryn::ActivityWire {

json::EncodingOptions encodingOptions();

/// The line without its newline, which the caller appends; throws `json::EncodingError`.
template <class T>
std::string encode(const T& value) {
  return json::encode(value, encodingOptions());
}

}  // namespace tessaryn::ActivityWire
