#include "tessaryn/library/chats/readers/agent_transcript_parser.hpp"

#include <fmt/format.h>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/value.hpp"
#include "tessaryn/foundation/text/case_mapping.hpp"
#include "tessaryn/foundation/text/utf8.hpp"
#include "tessaryn/foundation/text/white_space.hpp"
#include "tessaryn/library/chats/readers/copilot_chat_session.hpp"
#include "tessaryn/library/chats/readers/grok_export_reader.hpp"

namespace tessaryn::AgentTranscriptParser {
namespace {

constexpr std::string_view exportedTranscriptRole = "Exported transcript";

// A list of one, moved in: a braced list would copy the conversation, the whole input with it.
std::vector<AgentConversation> onlyConversation(AgentConversation conversation) {
  std::vector<AgentConversation> conversations;
  conversations.push_back(std::move(conversation));
  return conversations;
}

bool isFinishedTranscript(const std::filesystem::path& path) {
  const std::string extension = lowercasedExtension(path);
  return extension == "md" || extension == "txt";
}

void requireWithinLimit(std::string_view bytes, AgentTranscriptProvider provider) {
  const std::uint64_t limit = maximumInputBytes(provider);
  if (bytes.size() <= limit) return;
  throw TessarynError::configuration(fmt::format("Transcript input exceeds its {} MiB limit.", limit >> 20));
}

std::vector<AgentConversation> readFinishedTranscript(std::string_view bytes, const std::filesystem::path& path,
                                                      Date fallbackDate) {
  if (!isValidUtf8(bytes) || isBlank(bytes)) return {};
  AgentConversation conversation;
  conversation.externalID = path.string();
  conversation.title = path.stem().string();
  conversation.startedAt = fallbackDate;
  conversation.messages.push_back({std::string(exportedTranscriptRole), std::string(bytes)});
  conversation.original = Bytes(std::string(bytes));
  return onlyConversation(std::move(conversation));
}

bool isListOfObjects(const json::Value& value) {
  if (!value.isArray()) return false;
  for (const auto& element : value.asArray()) {
    if (!element.isObject()) return false;
  }
  return true;
}

// The conversation objects of an export: a list of them, an object's "conversations", or the one
// object itself.
json::Value::Array conversationObjects(const json::Value& topLevel) {
  if (isListOfObjects(topLevel)) return topLevel.asArray();
  if (topLevel.isObject()) {
    const json::Value* listed = topLevel.find("conversations");
    if (listed && isListOfObjects(*listed)) return listed->asArray();
    return {topLevel};
  }
  throw TessarynError::configuration("Unsupported transcript export structure.");
}

std::vector<AgentConversation> readExport(std::string_view bytes, AgentTranscriptProvider provider, Date fallbackDate) {
  const json::Value topLevel = json::parse(bytes);
  if (provider == AgentTranscriptProvider::grok) {
    if (auto conversations = parseGrokExport(topLevel, fallbackDate)) return std::move(*conversations);
  }
  const json::Value::Array objects = conversationObjects(topLevel);
  std::vector<AgentConversation> conversations;
  for (const auto& object : objects) {
    if (auto conversation = parseAccountExport(object, provider, topLevel, objects.size(), bytes, fallbackDate)) {
      conversations.push_back(std::move(*conversation));
    }
  }
  return conversations;
}

}  // namespace

std::string lowercasedExtension(const std::filesystem::path& path) {
  const std::string extension = path.extension().string();
  return extension.empty() ? extension : lowercased(std::string_view(extension).substr(1));
}

std::uint64_t maximumInputBytes(AgentTranscriptProvider provider) {
  using enum AgentTranscriptProvider;
  switch (provider) {
    case codex:
    case copilot:
      return largeMaximumInputBytes;
    case grok:
      return grokMaximumInputBytes;
    case copilotCLI:
      return std::uint64_t{128} << 20;
    case claudeCode:
    case claude:
    case chatgpt:
      break;
  }
  return defaultMaximumInputBytes;
}

std::optional<Date> date(const json::Value* value) {
  if (!value) return std::nullopt;
  if (value->isNumber()) return dateFromOutsideSeconds(value->asDouble());
  if (value->isString()) return parseISO8601(value->asString());
  return std::nullopt;
}

std::vector<AgentConversation> readInput(std::string_view bytes, AgentTranscriptProvider provider,
                                         const std::filesystem::path& path, Date fallbackDate) {
  requireWithinLimit(bytes, provider);
  if (isFinishedTranscript(path)) return readFinishedTranscript(bytes, path, fallbackDate);
  using enum AgentTranscriptProvider;
  switch (provider) {
    case copilot:
    case copilotCLI:
      return CopilotTranscriptFiles::parse(bytes, path, provider == copilotCLI, fallbackDate);
    case claudeCode: {
      auto session = readClaudeCodeSession(bytes, path, fallbackDate);
      if (!session) return {};
      return onlyConversation(std::move(*session));
    }
    case claude:
    case chatgpt:
    case codex:
    case grok:
      break;
  }
  return readExport(bytes, provider, fallbackDate);
}

}  // namespace tessaryn::AgentTranscriptParser
