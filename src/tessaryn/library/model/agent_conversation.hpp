#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tessaryn/foundation/core/bytes.hpp"
#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/library/model/agent_chat_block.hpp"
#include "tessaryn/library/model/agent_message_metadata.hpp"
#include "tessaryn/library/model/segment.hpp"

namespace tessaryn {

/// One conversation as a history reader hands it over, before it is stored. Never stored itself.
struct AgentConversation {
  /// One message: the history's own role word ("user", "assistant", an item type) or a fixed role
  /// ("Exported transcript", "Import notice"), and its text.
  struct Message {
    std::string role;
    std::string text;

    bool operator==(const Message&) const = default;
  };

  std::string externalID;  ///< With the provider, identifies the chat across collections.
  std::string title;
  Date startedAt;
  std::vector<Message> messages;  ///< In reading order.
  Bytes original;                 ///< The exact bytes the conversation was read from.
  /// Per message its blocks: empty, or exactly one list per message.
  std::vector<std::vector<AgentChatBlock>> messageBlocks;
  /// Per message its place in the message tree: empty, or exactly one entry per message.
  std::vector<std::optional<AgentMessageMetadata>> messageMetadata;

  /// One passage per message, in order: the role as a named speaker, start and end 0, the text, and
  /// nothing else. The collector attaches blocks and metadata.
  std::vector<Segment> segments() const;

  bool operator==(const AgentConversation&) const = default;
};

}  // namespace tessaryn
