#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>
#include <vector>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/library/model/agent_transcript_source.hpp"

namespace tessaryn {

/// The collection settings: the `agentTranscripts` group of the settings file. Every key is
/// required when read.
struct AgentTranscriptCollectionConfig {
  std::vector<AgentTranscriptSource> sources;  ///< In the user's order.
  bool enabled = false;                        ///< Scheduled collection is on.
  std::int64_t intervalMinutes = 0;            ///< The schedule treats values below 1 as 1.

  bool operator==(const AgentTranscriptCollectionConfig&) const = default;
};
BOOST_DESCRIBE_STRUCT(AgentTranscriptCollectionConfig, (), (sources, enabled, intervalMinutes))

/// When the desktop application collects a source next.
namespace AgentCollectionSchedule {

/// `after` plus the interval (at least one minute) when collection and the source are enabled and
/// the source names an input; otherwise nothing.
std::optional<Date> nextCollection(const AgentTranscriptSource& source, const AgentTranscriptCollectionConfig& config,
                                   Date after);

}  // namespace AgentCollectionSchedule

}  // namespace tessaryn
