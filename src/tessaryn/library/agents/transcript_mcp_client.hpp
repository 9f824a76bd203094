#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tessaryn {

/// The two agent clients that the transcript MCP server is connected to.
enum class TranscriptMCPClient { claudeCode, codex };

namespace TranscriptMCPClients {

inline constexpr std::array<TranscriptMCPClient, 2> all = {TranscriptMCPClient::claudeCode, TranscriptMCPClient::codex};

/// "claudeCode" or "codex": the client's name in backup files and connection records.
std::string_view rawText(TranscriptMCPClient client);
/// "Claude Code" or "Codex".
std::string_view displayName(TranscriptMCPClient client);
/// The client's command-line tool: "claude" or "codex".
std::string_view executableName(TranscriptMCPClient client);

/// The client that calls itself `clientName` (as an MCP "initialize" names it), compared in lower
/// case and untrimmed: "codex", "codex-cli", "codex-mcp-client" and "openai-codex" are Codex,
/// "claude" and "claude-code" Claude Code; any other name is neither.
std::optional<TranscriptMCPClient> detect(std::string_view clientName);

}  // namespace TranscriptMCPClients
}  // namespace tessaryn
