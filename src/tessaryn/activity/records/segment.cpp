#include "tessaryn/activity/records/segment.hpp"

#include <algorithm>
#include <utility>

namespace tessaryn {

ActivitySegment ActivitySegment::make(const Uuid& id, std::vector<ActivityObservation> observations,
                                      const Clock& clock) {
  std::stable_sort(observations.begin(), observations.end(),
                   [](const auto& a, const auto& b) { return a.timestamp < b.timestamp; });
  ActivitySegment segment;
  segment.id = id;
  segment.startedAt = observations.empty() ? clock.now() : observations.front().timestamp;
  segment.endedAt = observations.empty() ? segment.startedAt : observations.back().timestamp;
  segment.observations = std::move(observations);
  return segment;
}

}  // namespace tessaryn
