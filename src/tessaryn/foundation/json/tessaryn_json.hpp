#pragma once

#include <string>
#include <string_view>

#include "tessaryn/foundation/json/coding.hpp"

/// The product's one JSON configuration, for every stored document (transcripts, settings, queue
/// files, journals, reports) and for requests read from standard input: pretty-printed with keys
/// sorted at every level, "/" written as "\/", dates as ISO 8601 text in UTC with milliseconds, and
/// read with or without the fraction. A date that does not read fails with
/// "Invalid ISO 8601 date: " and the text.
namespace tessaryn::TessarynJSON {

json::EncodingOptions encodingOptions();
json::DecodingOptions decodingOptions();

/// The stored form of `value`; throws `json::EncodingError`.
template <class T>
std::string encode(const T& value) {
  return json::encode(value, encodingOptions());
}

/// Throws `json::DecodingError`, whose `what()` names the failing member.
template <class T>
T decode(std::string_view text) {
  return json::decode<T>(text, decodingOptions());
}

}  // namespace tessaryn::TessarynJSON
