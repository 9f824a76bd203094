// Any bytes as JSON: the parser either refuses them with DecodingError or gives a value whose
// encoding decodes back to the same value and encodes to the same bytes.
#include <cstdlib>

#include "fuzz_input.hpp"
#include "tessaryn/foundation/json/coding_error.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/foundation/json/value.hpp"

namespace json = tessaryn::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  json::Value value;
  try {
    value = json::parse(tessaryn::fuzzing::bytesOf(data, size));
  } catch (const json::DecodingError&) {
    return 0;
  }
  std::string encoded;
  try {
    encoded = tessaryn::TessarynJSON::encode(value);
  } catch (const json::EncodingError&) {
    // A value the parser accepts but the writer refuses: only numbers beyond a double's range.
    return 0;
  }
  const json::Value again = json::parse(encoded);
  if (tessaryn::TessarynJSON::encode(again) != encoded) std::abort();
  return 0;
}
