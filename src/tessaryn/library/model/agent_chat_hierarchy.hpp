#pragma once

#include <boost/describe.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/library/model/agent_transcript_provider.hpp"

namespace tessaryn::json {
class Value;
}

namespace tessaryn {

/// The kind of a stored chat among the chats that agent tools start. Coded as its case name.
enum class AgentChatKind { conversation, subagent, internalReview };
BOOST_DESCRIBE_ENUM(AgentChatKind, conversation, subagent, internalReview)

/// Where one stored chat stands among the chats of its provider.
struct AgentChatHierarchy {
  AgentChatKind kind = AgentChatKind::conversation;
  /// The provider's identifier of the conversation that started this one.
  std::optional<std::string> parentConversationID;
  std::optional<Uuid> parentTranscriptID;  ///< The stored transcript of that parent.
  std::optional<Uuid> rootTranscriptID;    ///< The stored transcript at the top of the chain.
  std::optional<std::string> role;         ///< The role the provider gave a spawned agent.
  std::optional<std::string> path;         ///< Its path in the provider's agent tree, joined by "/".

  /// The kind, parent conversation, role and path that a chat's provider left behind: the session
  /// metadata of a Codex thread (a JSON object; anything else counts as an empty one), or the file
  /// location and identifier of a Claude Code session. Reads nothing from disk, never fails, and
  /// leaves both transcript fields absent; every other provider gives a plain conversation.
  static AgentChatHierarchy derive(AgentTranscriptProvider provider, std::string_view externalID,
                                   std::string_view inputPath, const json::Value& sessionMetadata);

  bool operator==(const AgentChatHierarchy&) const = default;
};
BOOST_DESCRIBE_STRUCT(AgentChatHierarchy, (),
                      (kind, parentConversationID, parentTranscriptID, rootTranscriptID, role, path))

}  // namespace tessaryn
