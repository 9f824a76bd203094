#include "tessaryn/activity/records/observation.hpp"
#include "tessaryn/foundation/core/checked_number.hpp"
#include "tessaryn/foundation/json/activity_wire.hpp"

namespace tessaryn {
namespace {

std::int64_t sourceReferenceBytes(const std::vector<ActivitySourceReference>& references) {
  try {
    return static_cast<std::int64_t>(ActivityWire::encode(references).size());
  } catch (const json::EncodingError&) {
    return 0;
  }
}

}  // namespace

std::int64_t ActivityObservation::estimatedPayloadBytes() const {
  std::int64_t bytes = static_cast<std::int64_t>(text.size());
  if (textEvidence) bytes = saturatingAdd(bytes, ActivityTextEvidence::encodedByteCount(*textEvidence));
  if (sourceReferences) bytes = saturatingAdd(bytes, sourceReferenceBytes(*sourceReferences));
  return bytes;
}

}  // namespace tessaryn
