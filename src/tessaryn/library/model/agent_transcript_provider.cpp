#include "tessaryn/library/model/agent_transcript_provider.hpp"

namespace tessaryn {
namespace {

using enum AgentTranscriptProvider;

constexpr auto displayNames = std::to_array<std::pair<AgentTranscriptProvider, std::string_view>>({
    {claudeCode, "Claude Code"},
    {claude, "Claude account export"},
    {chatgpt, "ChatGPT account export"},
    {codex, "Codex"},
    {grok, "Grok"},
    {copilot, "GitHub Copilot (VS Code)"},
    {copilotCLI, "GitHub Copilot CLI"},
});

template <std::size_t count>
std::string_view textOf(const std::array<std::pair<AgentTranscriptProvider, std::string_view>, count>& table,
                        AgentTranscriptProvider provider) {
  for (const auto& [candidate, text] : table) {
    if (candidate == provider) return text;
  }
  return {};
}

}  // namespace

std::string_view rawValue(AgentTranscriptProvider provider) { return textOf(codingNames(provider), provider); }

std::optional<AgentTranscriptProvider> agentTranscriptProvider(std::string_view rawValue) {
  for (const auto& [provider, text] : codingNames(AgentTranscriptProvider{})) {
    if (text == rawValue) return provider;
  }
  return std::nullopt;
}

std::string_view displayName(AgentTranscriptProvider provider) { return textOf(displayNames, provider); }

}  // namespace tessaryn
