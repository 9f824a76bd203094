#include "tessaryn/library/chats/readers/copilot_chat_session.hpp"

#include <string>

#include "tessaryn/foundation/text/case_mapping.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/library/chats/readers/copilot_change_log.hpp"
#include "tessaryn/library/chats/readers/copilot_cli_events.hpp"
#include "tessaryn/library/chats/readers/copilot_json_values.hpp"
#include "tessaryn/library/chats/readers/copilot_message_part.hpp"

namespace tessaryn::CopilotTranscriptFiles {
namespace {

using json::Value;
using enum AgentChatBlockKind;

constexpr std::string_view deferredNotice =
    "An unfinished trailing change-log record was deferred. Collection will retry when the source changes.";
constexpr std::string_view defaultTitle = "Copilot chat";
constexpr std::size_t titleCharacterLimit = 100;
constexpr auto supportedVersions = {1, 2, 3};

/// The session object and what reading it repaired or left out.
struct SessionDocument {
  Value session;
  bool deferred = false;
  std::size_t replaced = 0;
};

SessionDocument readSession(std::string_view data, const std::filesystem::path& path) {
  if (lowercased(path.extension().string()) == ".jsonl") {
    ChangeLogSession log = readChangeLog(data);
    return {std::move(log.session), log.deferred, log.replaced};
  }
  RepairedJSON document = readJSONRepairing(data);
  return {std::move(document.value), false, document.replaced};
}

bool hasSupportedVersion(const Value& session) {
  const Value* version = session.find("version");
  if (!version) return true;
  if (version->kind() != Value::Kind::integer) return false;
  for (const int supported : supportedVersions) {
    if (version->asInt64() == supported) return true;
  }
  return false;
}

const Value::Array& requestsOf(const Value& session) {
  if (!session.isObject()) throw unsupportedTranscript();
  const Value* requests = session.find("requests");
  if (!requests || !requests->isArray()) throw unsupportedTranscript();
  for (const Value& request : requests->asArray()) {
    if (!request.isObject()) throw unsupportedTranscript();
  }
  if (!hasSupportedVersion(session)) throw unsupportedTranscript();
  return requests->asArray();
}

std::string userTextOf(const Value& request) {
  const Value* message = request.find("message");
  if (!message) return {};
  if (message->isObject()) {
    const Value* text = message->find("text");
    return text && text->isString() ? text->asString() : std::string();
  }
  return message->isString() ? message->asString() : std::string();
}

std::optional<std::string> textMember(const Value& object, std::string_view key) {
  const Value* member = object.find(key);
  if (!member || !member->isString()) return std::nullopt;
  return member->asString();
}

const Value* firstPresent(const Value& object, std::initializer_list<std::string_view> keys) {
  for (const std::string_view key : keys) {
    if (const Value* member = object.find(key)) return member;
  }
  return nullptr;
}

CopilotMessagePart partOfKind(const Value& element, const std::string& kind) {
  if (kind == "markdownContent") return {plainText(element.find("content")), text, std::nullopt};
  if (kind == "thinking")
    return {plainText(firstPresent(element, {"value", "text", "content"})), reasoning, "Thinking"};
  if (kind.starts_with("toolInvocation")) {
    std::string label = plainText(element.find("invocationMessage"));
    if (label.empty()) label = "Tool";
    return {recordText(element), toolCall, std::move(label)};
  }
  return {"[" + kind + " retained in original source]", event, kind};
}

CopilotMessagePart partOfElement(const Value& element) {
  if (element.isString()) return {element.asString(), text, std::nullopt};
  if (!element.isObject()) throw unsupportedTranscript();
  if (const auto kind = textMember(element, "kind")) return partOfKind(element, *kind);
  if (const auto value = textMember(element, "value")) return {*value, text, std::nullopt};
  return {"[unknown response part retained in original source]", event, std::nullopt};
}

std::vector<CopilotMessagePart> responseParts(const Value& request) {
  const Value* response = request.find("response");
  if (!response || response->isNull()) return {};
  if (response->isString()) return {{response->asString(), text, std::nullopt}};
  if (!response->isArray()) throw unsupportedTranscript();
  std::vector<CopilotMessagePart> parts;
  for (const Value& element : response->asArray()) parts.push_back(partOfElement(element));
  return parts;
}

std::string sessionIDOf(const Value& session, const std::filesystem::path& path) {
  if (const auto id = textMember(session, "sessionId"); id && !id->empty()) return *id;
  return path.stem().string();
}

std::string titleOf(const Value& session, const std::vector<AgentConversation::Message>& messages) {
  if (const auto title = textMember(session, "customTitle")) return *title;
  if (const auto title = textMember(session, "computedTitle")) return *title;
  for (const auto& message : messages) {
    if (message.role == "user") return std::string(characterPrefix(message.text, titleCharacterLimit));
  }
  return std::string(defaultTitle);
}

}  // namespace

std::vector<AgentConversation> parse(std::string_view data, const std::filesystem::path& path, bool isCommandLine,
                                     Date fallbackDate) {
  if (isCommandLine) return parseCLIEvents(data, fallbackDate);

  const SessionDocument document = readSession(data, path);
  const Value::Array& requests = requestsOf(document.session);
  AgentConversation conversation;
  for (const Value& request : requests) {
    appendMessage({{userTextOf(request), text, std::nullopt}}, "user", conversation.messages,
                  conversation.messageBlocks);
    appendMessage(responseParts(request), "assistant", conversation.messages, conversation.messageBlocks);
  }
  if (conversation.messages.empty()) return {};

  const std::string role(importNoticeRole);
  if (document.deferred) {
    appendMessage({{std::string(deferredNotice), event, std::nullopt}}, role, conversation.messages,
                  conversation.messageBlocks);
  }
  if (document.replaced > 0) {
    appendMessage({{replacedEscapesNotice(document.replaced), event, std::nullopt}}, role, conversation.messages,
                  conversation.messageBlocks);
  }
  conversation.externalID = "vscode/" + sessionIDOf(document.session, path);
  conversation.title = titleOf(document.session, conversation.messages);
  conversation.startedAt = date(document.session.find("creationDate")).value_or(fallbackDate);
  conversation.original = Bytes(std::string(data));
  std::vector<AgentConversation> conversations;
  conversations.push_back(std::move(conversation));
  return conversations;
}

}  // namespace tessaryn::CopilotTranscriptFiles
