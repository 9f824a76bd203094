#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace tessaryn {

/// The outside chat histories the collector can read. Coded as the raw value.
enum class AgentTranscriptProvider { claudeCode, claude, chatgpt, codex, grok, copilot, copilotCLI };

constexpr auto codingNames(AgentTranscriptProvider) {
  using enum AgentTranscriptProvider;
  return std::to_array<std::pair<AgentTranscriptProvider, std::string_view>>({{claudeCode, "claude-code"},
                                                                              {claude, "claude"},
                                                                              {chatgpt, "chatgpt"},
                                                                              {codex, "codex"},
                                                                              {grok, "grok"},
                                                                              {copilot, "copilot"},
                                                                              {copilotCLI, "copilot-cli"}});
}

/// Every provider, in case order.
inline constexpr std::array allAgentTranscriptProviders = {
    AgentTranscriptProvider::claudeCode, AgentTranscriptProvider::claude, AgentTranscriptProvider::chatgpt,
    AgentTranscriptProvider::codex,      AgentTranscriptProvider::grok,   AgentTranscriptProvider::copilot,
    AgentTranscriptProvider::copilotCLI};

/// "claude-code", "claude", "chatgpt", "codex", "grok", "copilot" or "copilot-cli": how stored
/// records name the provider.
std::string_view rawValue(AgentTranscriptProvider provider);

/// The provider whose raw value is exactly `rawValue` (letter case matters), or nothing.
std::optional<AgentTranscriptProvider> agentTranscriptProvider(std::string_view rawValue);

/// "Claude Code", "Claude account export", ..., "GitHub Copilot CLI".
std::string_view displayName(AgentTranscriptProvider provider);

}  // namespace tessaryn
