#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tessaryn/library/model/agent_chat_block.hpp"
#include "tessaryn/library/model/agent_conversation.hpp"

namespace tessaryn {

/// One typed piece of a Copilot message, from which the message text and its blocks are built.
struct CopilotMessagePart {
  std::string text;
  AgentChatBlockKind kind = AgentChatBlockKind::text;
  std::optional<std::string> label;

  bool operator==(const CopilotMessagePart&) const = default;
};

namespace CopilotTranscriptFiles {

/// Appends one message made of the parts that have text, separated by a blank line, each one block
/// located in UTF-16 units; appends nothing when no part has text.
void appendMessage(const std::vector<CopilotMessagePart>& parts, const std::string& role,
                   std::vector<AgentConversation::Message>& messages, std::vector<std::vector<AgentChatBlock>>& blocks);

}  // namespace CopilotTranscriptFiles

}  // namespace tessaryn
