#include "tessaryn/library/model/agent_transcript_collection_config.hpp"

#include <algorithm>

namespace tessaryn::AgentCollectionSchedule {

std::optional<Date> nextCollection(const AgentTranscriptSource& source, const AgentTranscriptCollectionConfig& config,
                                   Date after) {
  if (!config.enabled || !source.enabled || source.inputPath.empty()) return std::nullopt;
  const auto minutes = std::max<std::int64_t>(config.intervalMinutes, 1);
  // In floating point: a huge interval lands far in the future instead of wrapping round.
  return after + static_cast<double>(minutes) * 60.0;
}

}  // namespace tessaryn::AgentCollectionSchedule
