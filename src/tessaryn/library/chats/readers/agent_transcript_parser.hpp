#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/library/model/agent_conversation.hpp"
#include "tessaryn/library/model/agent_transcript_provider.hpp"

namespace tessaryn::json {
class Value;
}

/// The one entry through which an input file's bytes become conversations. It reads bytes only and
/// never the disk; a damaged file is refused whole, and every conversation keeps the exact bytes it
/// was read from as its original.
namespace tessaryn::AgentTranscriptParser {

inline constexpr std::uint64_t defaultMaximumInputBytes = std::uint64_t{64} << 20;
inline constexpr std::uint64_t largeMaximumInputBytes = std::uint64_t{1} << 30;
inline constexpr std::uint64_t grokMaximumInputBytes = std::uint64_t{256} << 20;

/// The largest input file of a provider: 64 MiB for Claude Code and account exports, 1 GiB for
/// Codex and Copilot, 256 MiB for Grok and 128 MiB for the Copilot CLI.
std::uint64_t maximumInputBytes(AgentTranscriptProvider provider);

/// The conversations of one file, possibly none: a Markdown or text file (any provider) is one
/// finished transcript; Copilot files go to the Copilot reader; Claude Code files are session logs,
/// one JSON object per line; the other providers' files are JSON exports (Grok's own form first).
/// Throws `TessarynError` (configuration) with one sentence for an input over its limit or of
/// unsupported structure, the JSON reader's error for an export that does not parse, and what the
/// Grok and Copilot readers throw.
std::vector<AgentConversation> readInput(std::string_view bytes, AgentTranscriptProvider provider,
                                         const std::filesystem::path& path, Date fallbackDate);

/// The extension of a path without its dot, lower-cased; empty without one.
std::string lowercasedExtension(const std::filesystem::path& path);

/// A date from a JSON value: a number of seconds since 1970, or ISO 8601 text with or without
/// fractional seconds. Nothing for anything else, and for a time that is not finite or falls outside
/// the years 1 to 9999.
std::optional<Date> date(const json::Value* value);

/// One conversation object of an account export, in the ChatGPT ("mapping"), Codex ("turns") or
/// Claude ("chat_messages" or "messages") form; nothing when it has no identifier or no message
/// text. `conversations` is the list it was found in, `bytes` the whole file.
std::optional<AgentConversation> parseAccountExport(const json::Value& conversation, AgentTranscriptProvider provider,
                                                    const json::Value& topLevel, std::size_t conversationCount,
                                                    std::string_view bytes, Date fallbackDate);

/// The text of a ChatGPT content value: a string; a list's element texts that are not empty, joined
/// by a blank line; an object's "text", else its "parts", else the object as compact JSON.
std::string contentText(const json::Value* content);

/// The conversation of a Claude Code session file, or none when it holds no message text.
std::optional<AgentConversation> readClaudeCodeSession(std::string_view bytes, const std::filesystem::path& path,
                                                       Date fallbackDate);

}  // namespace tessaryn::AgentTranscriptParser
