#pragma once

#include <boost/describe.hpp>
#include <optional>
#include <string>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/library/model/agent_chat_hierarchy.hpp"

namespace tessaryn {

/// Where a stored chat transcript came from.
struct AgentTranscriptProvenance {
  /// The provider's raw value, kept as plain text: an unknown name never makes a transcript
  /// unreadable.
  std::string provider;
  std::string conversationID;  ///< The conversation's external identifier.
  std::string revisionID;      ///< The original-source revision the transcript was built from.
  Date importedAt;             ///< When that revision was imported.
  std::optional<AgentChatHierarchy> hierarchy;

  bool operator==(const AgentTranscriptProvenance&) const = default;
};
BOOST_DESCRIBE_STRUCT(AgentTranscriptProvenance, (), (provider, conversationID, revisionID, importedAt, hierarchy))

}  // namespace tessaryn
