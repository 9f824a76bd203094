#include "tessaryn/library/chats/readers/copilot_cli_events.hpp"

#include <optional>
#include <set>
#include <string>

#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/library/chats/readers/copilot_json_values.hpp"
#include "tessaryn/library/chats/readers/copilot_message_part.hpp"

namespace tessaryn::CopilotTranscriptFiles {
namespace {

using json::Value;
using enum AgentChatBlockKind;

constexpr std::string_view deferredNotice =
    "An unfinished trailing event was deferred. Collection will retry when the source changes.";
constexpr std::string_view defaultTitle = "Copilot CLI chat";
constexpr std::size_t titleCharacterLimit = 100;

const std::string* textMember(const Value& object, std::string_view key) {
  const Value* member = object.find(key);
  return member && member->isString() ? &member->asString() : nullptr;
}

std::string labelOr(const Value& object, std::string_view key, std::string_view fallback) {
  const std::string* label = textMember(object, key);
  return label ? *label : std::string(fallback);
}

/// What reading the events gathers, in order.
class EventReader {
 public:
  explicit EventReader(Date fallbackDate) : startedAt_(fallbackDate) {}

  void read(const Value& record) {
    const std::string* type = textMember(record, "type");
    const Value* data = record.find("data");
    if (!type || !data || !data->isObject()) throw unsupportedTranscript();
    if (*type == "session.start") {
      startSession(record, *data);
    } else if (*type == "session.title_changed") {
      const std::string* title = textMember(*data, "title");
      title_ = title ? std::optional<std::string>(*title) : std::nullopt;
    } else if (*type == "user.message") {
      append({{plainText(data->find("content")), text, std::nullopt}}, "user");
    } else if (*type == "assistant.message") {
      append(assistantParts(*data), "assistant");
    } else if (*type == "tool.execution_start") {
      startTool(*data);
    } else if (*type == "tool.execution_complete") {
      append({{recordText(*data), toolResult, "Tool result"}}, "tool");
    } else {
      append({{recordText(*data), event, *type}}, "event");
    }
  }

  void appendNotice(std::string text) {
    append({{std::move(text), event, std::nullopt}}, std::string(importNoticeRole));
  }

  bool hasSession() const { return sessionID_.has_value(); }

  AgentConversation conversation(std::string_view bytes) {
    if (!sessionID_) throw unsupportedTranscript();
    AgentConversation conversation;
    conversation.externalID = "cli/" + *sessionID_;
    conversation.title = title();
    conversation.startedAt = startedAt_;
    conversation.messages = std::move(messages_);
    conversation.original = Bytes(std::string(bytes));
    conversation.messageBlocks = std::move(blocks_);
    return conversation;
  }

  /// Tool and event messages alone do not make a conversation.
  bool hasSpokenMessage() const {
    for (const auto& message : messages_) {
      if (message.role == "user" || message.role == "assistant") return true;
    }
    return false;
  }

 private:
  void startSession(const Value& record, const Value& data) {
    const std::string* id = textMember(data, "sessionId");
    if (!id || id->empty() || (sessionID_ && *sessionID_ != *id)) throw unsupportedTranscript();
    sessionID_ = *id;
    // A "startTime" that is there decides, even when it does not read; "timestamp" stands in only
    // for a missing one.
    const Value* time = data.find("startTime");
    if (!time) time = record.find("timestamp");
    if (const auto start = date(time)) startedAt_ = *start;
  }

  std::vector<CopilotMessagePart> assistantParts(const Value& data) {
    std::vector<CopilotMessagePart> parts;
    if (const std::string* reasoningText = textMember(data, "reasoningText")) {
      parts.push_back({*reasoningText, reasoning, "Thinking"});
    }
    parts.push_back({plainText(data.find("content")), text, std::nullopt});
    const Value* requests = data.find("toolRequests");
    if (!requests || !isListOfObjects(*requests)) return parts;
    for (const Value& request : requests->asArray()) {
      if (const std::string* callID = textMember(request, "toolCallId")) announcedCalls_.insert(*callID);
      parts.push_back({recordText(request), toolCall, labelOr(request, "name", "Tool")});
    }
    return parts;
  }

  void startTool(const Value& data) {
    if (const std::string* callID = textMember(data, "toolCallId")) {
      // A call that an assistant message announced is already shown there.
      if (!announcedCalls_.insert(*callID).second) return;
    }
    append({{recordText(data), toolCall, labelOr(data, "toolName", "Tool")}}, "tool");
  }

  static bool isListOfObjects(const Value& value) {
    if (!value.isArray()) return false;
    for (const Value& element : value.asArray()) {
      if (!element.isObject()) return false;
    }
    return true;
  }

  void append(const std::vector<CopilotMessagePart>& parts, const std::string& role) {
    appendMessage(parts, role, messages_, blocks_);
  }

  std::string title() const {
    if (title_) return *title_;
    for (const auto& message : messages_) {
      if (message.role == "user") return std::string(characterPrefix(message.text, titleCharacterLimit));
    }
    return std::string(defaultTitle);
  }

  std::optional<std::string> sessionID_;
  Date startedAt_;
  std::optional<std::string> title_;
  std::set<std::string, std::less<>> announcedCalls_;
  std::vector<AgentConversation::Message> messages_;
  std::vector<std::vector<AgentChatBlock>> blocks_;
};

}  // namespace

EventLines readEventLines(std::string_view bytes) {
  const auto lines = nonEmptyLines(bytes);
  EventLines events;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    auto record = readJSONLine(lines[index]);
    if (!record || !record->value.isObject()) {
      // A log still being written may end inside its last line; it is read again when it changes.
      if (index + 1 == lines.size() && !bytes.ends_with('\n')) {
        events.deferred = true;
        return events;
      }
      throw unsupportedTranscript();
    }
    events.replaced += record->replaced;
    events.records.push_back(std::move(record->value));
  }
  return events;
}

std::vector<AgentConversation> parseCLIEvents(std::string_view bytes, Date fallbackDate) {
  const EventLines events = readEventLines(bytes);
  if (events.records.empty()) throw unsupportedTranscript();
  EventReader reader(fallbackDate);
  for (const Value& record : events.records) reader.read(record);
  if (!reader.hasSession()) throw unsupportedTranscript();
  if (!reader.hasSpokenMessage()) return {};

  if (events.deferred) reader.appendNotice(std::string(deferredNotice));
  if (events.replaced > 0) reader.appendNotice(replacedEscapesNotice(events.replaced));
  std::vector<AgentConversation> conversations;
  conversations.push_back(reader.conversation(bytes));
  return conversations;
}

}  // namespace tessaryn::CopilotTranscriptFiles
