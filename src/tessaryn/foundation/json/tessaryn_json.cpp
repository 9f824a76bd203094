#include "tessaryn/foundation/json/tessaryn_json.hpp"

namespace tessaryn {

json::EncodingOptions TessarynJSON::encodingOptions() {
  json::EncodingOptions options;
  options.pretty = true;
  return options;
}

json::DecodingOptions TessarynJSON::decodingOptions() { return json::DecodingOptions{}; }

}  // namespace tessaryn
