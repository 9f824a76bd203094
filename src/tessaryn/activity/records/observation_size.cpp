// Belongs to observation.hpp: an observation's sizes, its fitting to a byte limit and its payload estimate.

#include <limits>
#include <utility>

#include "tessaryn/activity/records/capture_findings.hpp"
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

// A record that cannot be encoded is too large for any limit but the largest.
bool fits(const ActivityObservation& observation, std::int64_t limit) {
  try {
    return static_cast<std::int64_t>(ActivityWire::encode(observation).size()) <= limit;
  } catch (const json::EncodingError&) {
    return limit == std::numeric_limits<std::int64_t>::max();
  }
}

}  // namespace

void ActivityObservation::shrinkToFit(std::int64_t limit) {
  ActivityCaptureFindings findings;
  while (!fits(*this, limit)) {
    if (!textEvidence || textEvidence->blocks.empty()) return;
    const ActivityTextBlock removed = std::move(textEvidence->blocks.back());
    textEvidence->blocks.pop_back();
    textEvidence->recordOmission(removed);
    ++findings.droppedBlocks;
    // The flag is part of what must fit, so it is settled before the next measure.
    if (isCaptureLimited(findings)) captureLimited = true;
    text =
        ActivityTextBlock::relevantText(ActivityCaptureLimits::maximumObservationTextCharacters, textEvidence->blocks);
  }
}

std::int64_t ActivityObservation::estimatedPayloadBytes() const {
  std::int64_t bytes = static_cast<std::int64_t>(text.size());
  if (textEvidence) bytes = saturatingAdd(bytes, ActivityTextEvidence::encodedByteCount(*textEvidence));
  if (sourceReferences) bytes = saturatingAdd(bytes, sourceReferenceBytes(*sourceReferences));
  return bytes;
}

}  // namespace tessaryn
