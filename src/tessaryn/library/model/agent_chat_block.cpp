#include "tessaryn/library/model/agent_chat_block.hpp"

#include <array>
#include <utility>

namespace tessaryn {
namespace {

using enum AgentChatBlockKind;

// Item types and roles of the providers, compared exactly; the first match decides.
constexpr auto itemKinds = std::to_array<std::pair<std::string_view, AgentChatBlockKind>>({
    {"userMessage", text},
    {"agentMessage", text},
    {"assistantMessage", text},
    {"user", text},
    {"human", text},
    {"assistant", text},
    {"Exported transcript", text},
    {"Import notice", text},
    {"reasoning", reasoning},
    {"commandExecution", toolCall},
    {"mcpToolCall", toolCall},
    {"dynamicToolCall", toolCall},
    {"fileChange", toolCall},
    {"webSearch", toolCall},
    {"collabAgentToolCall", toolCall},
    {"imageView", toolCall},
    {"imageGeneration", toolCall},
    {"toolResult", toolResult},
    {"function_call_output", toolResult},
});

}  // namespace

AgentChatBlockKind classifyChatItem(std::string_view itemTypeOrRole) {
  for (const auto& [name, kind] : itemKinds) {
    if (name == itemTypeOrRole) return kind;
  }
  return event;
}

}  // namespace tessaryn
