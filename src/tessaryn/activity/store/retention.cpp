#include "tessaryn/activity/store/retention.hpp"

namespace tessaryn::ActivityStoreRetention {
namespace {

std::size_t interactionCount(const ActivityObservation& observation) {
  return observation.interactions ? observation.interactions->size() : 0;
}

// True when any interaction was removed. Removal is the cut's only change, so counting tells it.
bool removeExpiredInputInteractions(ActivitySegment& segment, Date now) {
  bool removed = false;
  for (auto& observation : segment.observations) {
    const std::size_t before = interactionCount(observation);
    observation.removeExpiredInputInteractions(now);
    removed = removed || interactionCount(observation) != before;
  }
  return removed;
}

void removeRawContent(ActivitySegment& segment) {
  for (auto& observation : segment.observations) observation.removeRawContent();
  segment.rawExpired = true;
}

}  // namespace

Outcome apply(ActivitySegment& segment, Date now) {
  const double age = now - segment.endedAt;
  if (age > segmentSeconds) return Outcome::expired;
  const bool removedInteractions = removeExpiredInputInteractions(segment, now);
  if (age > rawContentSeconds && !segment.rawExpired) {
    removeRawContent(segment);
    return Outcome::changed;
  }
  return removedInteractions ? Outcome::changed : Outcome::unchanged;
}

}  // namespace tessaryn::ActivityStoreRetention
