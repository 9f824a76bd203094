#include "tessaryn/library/chats/readers/copilot_message_part.hpp"

#include <string_view>

#include "tessaryn/foundation/text/utf16.hpp"

namespace tessaryn::CopilotTranscriptFiles {
namespace {

constexpr std::string_view partSeparator = "\n\n";
constexpr std::int64_t partSeparatorLength = 2;  // UTF-16 units of two line feeds

}  // namespace

void appendMessage(const std::vector<CopilotMessagePart>& parts, const std::string& role,
                   std::vector<AgentConversation::Message>& messages,
                   std::vector<std::vector<AgentChatBlock>>& blocks) {
  std::string text;
  std::vector<AgentChatBlock> messageBlocks;
  std::int64_t offset = 0;
  for (const CopilotMessagePart& part : parts) {
    if (part.text.empty()) continue;
    if (!text.empty()) {
      text += partSeparator;
      offset += partSeparatorLength;
    }
    const auto length = static_cast<std::int64_t>(utf16Length(part.text));
    messageBlocks.push_back(AgentChatBlock{part.kind, part.label, std::nullopt, offset, length});
    text += part.text;
    offset += length;
  }
  if (text.empty()) return;
  messages.push_back({role, std::move(text)});
  blocks.push_back(std::move(messageBlocks));
}

}  // namespace tessaryn::CopilotTranscriptFiles
