#include "tessaryn/foundation/json/activity_wire.hpp"

namespace tessaryn {

json::EncodingOptions ActivityWire::encodingOptions() { return json::EncodingOptions{}; }

}  // namespace tessaryn
