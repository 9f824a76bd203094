// Belongs to text_evidence.hpp: an evidence's encoded JSON and its size in bytes.

#include <limits>

#include "tessaryn/activity/blocks/text_evidence.hpp"
#include "tessaryn/foundation/json/activity_wire.hpp"

namespace tessaryn {

std::string ActivityTextEvidence::encodedData(const ActivityTextEvidence& evidence) {
  return ActivityWire::encode(evidence);
}

std::int64_t ActivityTextEvidence::encodedByteCount(const ActivityTextEvidence& evidence) {
  try {
    return static_cast<std::int64_t>(encodedData(evidence).size());
  } catch (const json::EncodingError&) {
    return std::numeric_limits<std::int64_t>::max();
  }
}

}  // namespace tessaryn
