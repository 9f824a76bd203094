#include "tessaryn/library/chats/readers/grok_export_reader.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/activity_wire.hpp"
#include "tessaryn/foundation/json/value.hpp"
#include "tessaryn/foundation/text/case_mapping.hpp"
#include "tessaryn/foundation/text/number_text.hpp"
#include "tessaryn/foundation/text/utf16.hpp"

namespace tessaryn::AgentTranscriptParser {
namespace {

using json::Value;

constexpr std::string_view invalidConversation = "Grok export has an invalid conversation record.";
constexpr std::string_view invalidResponse = "Grok export has an invalid response record.";
constexpr std::string_view duplicateResponses = "Grok export has duplicate response IDs in a conversation.";
constexpr std::string_view emptyMessageText = "[No message text in the Grok export. Original metadata is preserved.]";
constexpr std::string_view noResponsesText =
    "[This Grok conversation has no response records in the export. Original conversation metadata is preserved.]";
constexpr std::string_view defaultTitle = "Grok conversation";
constexpr std::string_view noticeRole = "Import notice";
constexpr double millisecondsPerSecond = 1000;

[[noreturn]] void fail(std::string_view sentence) { throw TessarynError::configuration(std::string(sentence)); }

const std::string* stringMember(const Value& object, std::string_view key) {
  const Value* member = object.find(key);
  return member && member->isString() ? &member->asString() : nullptr;
}

const std::string* nonEmptyStringMember(const Value& object, std::string_view key) {
  const std::string* text = stringMember(object, key);
  return text && !text->empty() ? text : nullptr;
}

bool isListOfObjects(const Value& value) {
  if (!value.isArray()) return false;
  return std::all_of(value.asArray().begin(), value.asArray().end(), [](const Value& v) { return v.isObject(); });
}

/// A list of objects of which at least one has a "conversation" key: the records of an export.
bool holdsConversationRecords(const Value& value) {
  if (!isListOfObjects(value)) return false;
  return std::any_of(value.asArray().begin(), value.asArray().end(),
                     [](const Value& v) { return v.find("conversation") != nullptr; });
}

std::optional<std::vector<const Value*>> recordsOf(const Value& topLevel) {
  if (topLevel.isObject() && topLevel.find("conversation")) return std::vector<const Value*>{&topLevel};
  const Value* list = nullptr;
  if (topLevel.isObject()) {
    list = topLevel.find("conversations");
  } else if (topLevel.isArray()) {
    list = &topLevel;
  }
  if (!list || !holdsConversationRecords(*list)) return std::nullopt;
  std::vector<const Value*> records;
  for (const Value& record : list->asArray()) records.push_back(&record);
  return records;
}

std::optional<Date> dateFromMilliseconds(double milliseconds) {
  return dateFromOutsideSeconds(milliseconds / millisecondsPerSecond);
}

/// One response of a conversation, checked, with what sorting and the tree need.
struct Response {
  const Value* object = nullptr;
  std::string id;
  std::optional<Date> createdAt;
  std::optional<std::string> parentID;
};

Response checkedResponse(const Value& record, const std::string& conversationID) {
  const Value* response = record.isObject() ? record.find("response") : nullptr;
  if (!response || !response->isObject()) fail(invalidResponse);
  const std::string* id = nonEmptyStringMember(*response, "_id");
  const std::string* conversation = stringMember(*response, "conversation_id");
  if (!id || !stringMember(*response, "message") || !conversation || *conversation != conversationID) {
    fail(invalidResponse);
  }
  Response checked{response, *id, grokDate(response->find("create_time")), std::nullopt};
  if (const std::string* parent = nonEmptyStringMember(*response, "parent_response_id")) checked.parentID = *parent;
  return checked;
}

std::vector<Response> responsesInTimeOrder(const Value::Array& records, const std::string& conversationID) {
  std::vector<Response> responses;
  std::set<std::string> ids;
  for (const Value& record : records) {
    Response response = checkedResponse(record, conversationID);
    if (!ids.insert(response.id).second) fail(duplicateResponses);
    responses.push_back(std::move(response));
  }
  const auto created = [](const Response& response) { return response.createdAt.value_or(Date::distantPast()); };
  std::stable_sort(responses.begin(), responses.end(), [&](const Response& first, const Response& second) {
    if (created(first) != created(second)) return created(first) < created(second);
    return first.id < second.id;
  });
  return responses;
}

std::string roleOf(const Value& response) {
  const std::string* sender = stringMember(response, "sender");
  std::string role = lowercased(sender ? *sender : "unknown");
  if (role == "human") role = "user";
  return role;
}

std::string textOf(const Value& response) {
  const std::string& message = response.at("message").asString();
  return message.empty() ? std::string(emptyMessageText) : message;
}

/// The children a response names itself, then those that name it as their parent: unique and sorted.
std::vector<std::string> childIDsOf(const Value& response, const std::set<std::string>& foundChildren) {
  std::set<std::string> children = foundChildren;
  if (const Value* listed = response.find("children"); listed && listed->isArray()) {
    for (const Value& child : listed->asArray()) {
      if (!child.isObject()) continue;
      if (const std::string* id = stringMember(child, "response_id")) children.insert(*id);
    }
  }
  if (const Value* listed = response.find("children_ids"); listed && listed->isArray()) {
    for (const Value& child : listed->asArray()) {
      if (child.isString()) children.insert(child.asString());
    }
  }
  return {children.begin(), children.end()};
}

std::vector<std::string> pathOf(const Value& response) {
  const Value* path = response.find("path");
  if (!path || !path->isArray()) return {};
  std::vector<std::string> steps;
  for (const Value& step : path->asArray()) {
    if (!step.isString()) return {};
    steps.push_back(step.asString());
  }
  return steps;
}

AgentChatBlock textBlockOver(const std::string& text) {
  return AgentChatBlock{AgentChatBlockKind::text, std::nullopt, std::nullopt, 0,
                        static_cast<std::int64_t>(utf16Length(text))};
}

void addMessage(AgentConversation& conversation, std::string role, std::string text,
                std::optional<AgentMessageMetadata> metadata) {
  conversation.messageBlocks.push_back({textBlockOver(text)});
  conversation.messages.push_back({std::move(role), std::move(text)});
  conversation.messageMetadata.push_back(std::move(metadata));
}

void addResponses(AgentConversation& conversation, const std::vector<Response>& responses, const std::string* leafID) {
  std::map<std::string, std::int64_t, std::less<>> indexOf;
  std::map<std::string, std::set<std::string>, std::less<>> childrenOf;
  for (std::size_t index = 0; index < responses.size(); ++index) {
    const Response& response = responses[index];
    indexOf.emplace(response.id, static_cast<std::int64_t>(index));
    if (const std::optional<std::string>& parentID = response.parentID) childrenOf[*parentID].insert(response.id);
  }
  static const std::set<std::string> noChildren;
  for (const Response& response : responses) {
    const auto found = childrenOf.find(response.id);
    AgentMessageMetadata metadata;
    metadata.id = response.id;
    metadata.parentID = response.parentID;
    metadata.childIDs = childIDsOf(*response.object, found == childrenOf.end() ? noChildren : found->second);
    metadata.path = pathOf(*response.object);
    metadata.createdAt = response.createdAt;
    metadata.selectedLeaf = leafID && *leafID == response.id;
    if (response.parentID) {
      if (const auto parent = indexOf.find(*response.parentID); parent != indexOf.end()) {
        metadata.parentMessageIndex = parent->second;
      }
    }
    addMessage(conversation, roleOf(*response.object), textOf(*response.object), std::move(metadata));
  }
}

}  // namespace

std::optional<std::vector<AgentConversation>> parseGrokExport(const json::Value& topLevel, Date fallbackDate) {
  const auto records = recordsOf(topLevel);
  if (!records) return std::nullopt;
  std::vector<AgentConversation> conversations;
  conversations.reserve(records->size());
  for (const Value* record : *records) conversations.push_back(parseGrokConversation(*record, fallbackDate));
  return conversations;
}

AgentConversation parseGrokConversation(const json::Value& record, Date fallbackDate) {
  const Value* header = record.isObject() ? record.find("conversation") : nullptr;
  const Value* responses = record.isObject() ? record.find("responses") : nullptr;
  if (!header || !header->isObject() || !responses || !isListOfObjects(*responses)) fail(invalidConversation);
  const std::string* id = nonEmptyStringMember(*header, "id");
  if (!id) fail(invalidConversation);

  const std::vector<Response> sorted = responsesInTimeOrder(responses->asArray(), *id);
  AgentConversation conversation;
  conversation.externalID = *id;
  const std::string* title = stringMember(*header, "title");
  conversation.title = title ? *title : std::string(defaultTitle);
  conversation.startedAt = grokDate(header->find("create_time")).value_or(fallbackDate);
  conversation.original = Bytes(ActivityWire::encode(record));
  if (sorted.empty()) {
    addMessage(conversation, std::string(noticeRole), std::string(noResponsesText), std::nullopt);
  } else {
    addResponses(conversation, sorted, stringMember(*header, "leaf_response_id"));
  }
  return conversation;
}

std::optional<Date> grokDate(const json::Value* value) {
  if (!value) return std::nullopt;
  if (value->isObject()) {
    const Value* date = value->find("$date");
    if (!date) return std::nullopt;
    if (date->isObject()) {
      if (const std::string* text = stringMember(*date, "$numberLong")) {
        if (const auto milliseconds = wholeNumber(*text)) return dateFromMilliseconds(*milliseconds);
      }
    }
    if (date->isNumber()) return dateFromMilliseconds(date->asDouble());
    return std::nullopt;
  }
  if (value->isNumber()) return dateFromOutsideSeconds(value->asDouble());
  if (value->isString()) return parseISO8601(value->asString());
  return std::nullopt;
}

}  // namespace tessaryn::AgentTranscriptParser
