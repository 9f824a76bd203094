#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "tessaryn/foundation/json/activity_wire.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"

namespace tessaryn::testing {

/// Decodes a record from compact sorted-key text and checks that encoding it for the wire gives the
/// same bytes back; returns the decoded record for further checks.
template <class T>
T expectWireRoundTrip(std::string_view text) {
  const T value = TessarynJSON::decode<T>(text);
  EXPECT_EQ(ActivityWire::encode(value), text);
  return value;
}

/// Whether `text` fails to decode as a `T`.
template <class T>
bool failsToDecode(std::string_view text) {
  try {
    TessarynJSON::decode<T>(text);
    return false;
  } catch (const json::DecodingError&) {
    return true;
  }
}

}  // namespace tessaryn::testing
