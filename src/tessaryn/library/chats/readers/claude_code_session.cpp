// Belongs to agent_transcript_parser.hpp: the conversation of a Claude Code session file.

#include <fmt/format.h>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/value.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/foundation/text/utf8.hpp"
#include "tessaryn/library/chats/readers/agent_transcript_parser.hpp"
#include "tessaryn/library/model/agent_chat_block_parser.hpp"
#include "tessaryn/library/model/unicode_escape_repair.hpp"

namespace tessaryn::AgentTranscriptParser {
namespace {

constexpr std::size_t titleCharacterLimit = 100;
constexpr std::string_view subagentFolderMarker = "/subagents/";
constexpr std::string_view subagentFilePrefix = "agent-";

std::optional<json::Value> objectOf(std::string_view line) {
  try {
    json::Value value = json::parse(line);
    if (value.isObject()) return value;
    return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;  // the caller repairs the line or refuses the file
  }
}

// A line as an object, repairing lone surrogate escapes once; `replaced` grows by the repairs used.
std::optional<json::Value> lineObject(std::string_view line, std::size_t& replaced) {
  if (auto object = objectOf(line)) return object;
  const UnicodeEscapeRepair repair = replacingInvalidUnicodeEscapes(line);
  if (repair.replacements == 0) return std::nullopt;
  auto object = objectOf(repair.bytes);
  if (object) replaced += repair.replacements;
  return object;
}

// The lines between the line feeds without the CR of a CRLF file, empty ones left out.
std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string externalIDOf(const std::optional<std::string>& sessionID, const std::filesystem::path& path) {
  const std::string base = sessionID.value_or(path.string());
  const std::string fileName = path.filename().string();
  const bool isSubagent =
      path.string().find(subagentFolderMarker) != std::string::npos || fileName.starts_with(subagentFilePrefix);
  return isSubagent ? base + "/subagent/" + fileName : base;
}

std::string replacedEscapesNotice(std::size_t count) {
  return fmt::format(
      "{} invalid Unicode escape(s) were replaced for display. The original source revision retains the exact "
      "input bytes.",
      count);
}

}  // namespace

std::optional<AgentConversation> readClaudeCodeSession(std::string_view bytes, const std::filesystem::path& path,
                                                       Date fallbackDate) {
  if (!isValidUtf8(bytes)) throw TessarynError::configuration("Transcript is not UTF-8.");
  const std::vector<std::string_view> lines = linesOf(bytes);
  AgentConversation conversation;
  std::optional<std::string> sessionID;
  std::size_t replaced = 0;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const std::optional<json::Value> object = lineObject(lines[index], replaced);
    if (!object) {
      const bool unfinishedLastLine = index + 1 == lines.size() && !bytes.ends_with('\n');
      if (unfinishedLastLine) break;
      throw TessarynError::configuration("A transcript JSONL line is invalid. The source was not imported.");
    }
    const json::Value* session = object->find("sessionId");
    if (!sessionID && session && session->isString()) sessionID = session->asString();
    if (conversation.messages.empty()) conversation.startedAt = date(object->find("timestamp")).value_or(fallbackDate);

    const json::Value* message = object->find("message");
    if (!message || !message->isObject()) continue;
    const json::Value* role = message->find("role");
    if (!role || !role->isString()) continue;
    ChatContent content = AgentChatBlockParser::blocks(message->find("content"));
    if (content.text.empty()) continue;
    conversation.messages.push_back({role->asString(), std::move(content.text)});
    conversation.messageBlocks.push_back(std::move(content.blocks));
  }
  if (conversation.messages.empty()) return std::nullopt;
  if (replaced > 0) {
    conversation.messages.push_back({"Import notice", replacedEscapesNotice(replaced)});
    conversation.messageBlocks.emplace_back();
  }
  conversation.externalID = externalIDOf(sessionID, path);
  conversation.title = std::string(characterPrefix(conversation.messages.front().text, titleCharacterLimit));
  conversation.original = Bytes(std::string(bytes));
  return conversation;
}

}  // namespace tessaryn::AgentTranscriptParser
