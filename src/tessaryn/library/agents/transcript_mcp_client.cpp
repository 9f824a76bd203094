#include "tessaryn/library/agents/transcript_mcp_client.hpp"

#include <string>

namespace tessaryn::TranscriptMCPClients {
namespace {

struct KnownName {
  std::string_view name;
  TranscriptMCPClient client;
};

constexpr std::array<KnownName, 6> knownNames = {{
    {"codex", TranscriptMCPClient::codex},
    {"codex-cli", TranscriptMCPClient::codex},
    {"codex-mcp-client", TranscriptMCPClient::codex},
    {"openai-codex", TranscriptMCPClient::codex},
    {"claude", TranscriptMCPClient::claudeCode},
    {"claude-code", TranscriptMCPClient::claudeCode},
}};

std::string asciiLowercase(std::string_view text) {
  std::string lower(text);
  for (char& character : lower) {
    if (character >= 'A' && character <= 'Z') character = static_cast<char>(character - 'A' + 'a');
  }
  return lower;
}

}  // namespace

std::string_view rawText(TranscriptMCPClient client) {
  return client == TranscriptMCPClient::claudeCode ? "claudeCode" : "codex";
}

std::string_view displayName(TranscriptMCPClient client) {
  return client == TranscriptMCPClient::claudeCode ? "Claude Code" : "Codex";
}

std::string_view executableName(TranscriptMCPClient client) {
  return client == TranscriptMCPClient::claudeCode ? "claude" : "codex";
}

std::optional<TranscriptMCPClient> detect(std::string_view clientName) {
  const std::string lower = asciiLowercase(clientName);
  for (const auto& known : knownNames) {
    if (known.name == lower) return known.client;
  }
  return std::nullopt;
}

}  // namespace tessaryn::TranscriptMCPClients
