#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/library/model/agent_chat_hierarchy.hpp"
#include "tessaryn/library/model/transcript.hpp"

namespace tessaryn {

/// The library's list row of one transcript.
struct TranscriptSummary {
  Uuid id;
  std::string title;
  Date startedAt;
  std::optional<double> duration;  ///< Seconds to `endedAt`; negative when it ended before it started.
  std::int64_t segmentCount = 0;
  bool exported = false;
  std::optional<std::string> source;
  std::optional<std::string> agentProvider;   ///< The provenance's provider raw value.
  std::optional<std::string> conversationID;  ///< The provenance's conversation.
  std::optional<AgentChatHierarchy> chatHierarchy;

  /// The row of a transcript.
  static TranscriptSummary of(const Transcript& transcript);

  /// A row with a provider, or whose source begins with "agent-" (letter case matters).
  bool isAgentChat() const;
  /// `source`, or "tessaryn".
  std::string resolvedSource() const;
  /// The provider's display name, else the source, else "Recorded meeting".
  std::string sourceDisplayName() const;

  bool operator==(const TranscriptSummary&) const = default;
};
BOOST_DESCRIBE_STRUCT(TranscriptSummary, (),
                      (id, title, startedAt, duration, segmentCount, exported, source, agentProvider, conversationID,
                       chatHierarchy))

}  // namespace tessaryn
