// Belongs to agent_transcript_parser.hpp: one conversation object of an account export (ChatGPT, Codex, Claude).

#include <algorithm>

#include "tessaryn/foundation/core/merge_sort.hpp"
#include "tessaryn/foundation/json/activity_wire.hpp"
#include "tessaryn/foundation/json/value.hpp"
#include "tessaryn/foundation/text/utf8.hpp"
#include "tessaryn/library/chats/readers/agent_transcript_parser.hpp"
#include "tessaryn/library/model/agent_chat_block_parser.hpp"

namespace tessaryn::AgentTranscriptParser {
namespace {

constexpr std::string_view identifierKeys[] = {"uuid", "id", "conversation_id"};
constexpr std::string_view titleKeys[] = {"name", "title"};
constexpr std::string_view startKeys[] = {"created_at", "create_time", "createdAt"};
constexpr std::string_view itemContentKeys[] = {"content", "text", "aggregatedOutput"};

struct Messages {
  std::vector<AgentConversation::Message> messages;
  std::vector<std::vector<AgentChatBlock>> blocks;

  void add(std::string role, ChatContent content) {
    if (content.text.empty()) return;
    messages.push_back({std::move(role), std::move(content.text)});
    blocks.push_back(std::move(content.blocks));
  }
};

const json::Value* stringAt(const json::Value& object, std::string_view key) {
  const json::Value* value = object.find(key);
  return value && value->isString() ? value : nullptr;
}

template <std::size_t N>
const json::Value* firstString(const json::Value& object, const std::string_view (&keys)[N]) {
  for (const std::string_view key : keys) {
    if (const json::Value* value = stringAt(object, key)) return value;
  }
  return nullptr;
}

bool isListOfObjects(const json::Value* value) {
  return value && value->isArray() && std::ranges::all_of(value->asArray(), &json::Value::isObject);
}

bool isObjectOfObjects(const json::Value* value) {
  if (!value || !value->isObject()) return false;
  return std::ranges::all_of(value->asObject(), [](const auto& entry) { return entry.second.isObject(); });
}

double createTime(const json::Value& node) {
  const json::Value* message = node.find("message");
  if (!message || !message->isObject()) return 0;
  const json::Value* time = message->find("create_time");
  return time && time->isNumber() ? time->asDouble() : 0;
}

// Every node of every branch, oldest first; equal times in node order.
Messages chatGPTMessages(const json::Value& mapping) {
  struct Node {
    double createTime = 0;
    const std::string* id = nullptr;
    const json::Value* node = nullptr;
  };
  std::vector<Node> nodes;
  for (const auto& [id, node] : mapping.asObject()) nodes.push_back({createTime(node), &id, &node});
  mergeSort(nodes, [](const Node& first, const Node& second) {
    if (first.createTime != second.createTime) return first.createTime < second.createTime;
    return *first.id < *second.id;
  });
  Messages result;
  for (const auto& [time, id, node] : nodes) {
    const json::Value* message = node->find("message");
    if (!message || !message->isObject()) continue;
    const json::Value* author = message->find("author");
    const json::Value* role = author && author->isObject() ? stringAt(*author, "role") : nullptr;
    const std::string text = contentText(message->find("content"));
    if (text.empty()) continue;
    const json::Value* parent = stringAt(*node, "parent");
    const std::string heading =
        "[message " + *id + "; parent " + (parent ? parent->asString() : std::string("none")) + "]\n\n";
    result.add(role ? role->asString() : "unknown", {heading + text, {}});
  }
  return result;
}

Messages codexMessages(const json::Value& turns) {
  Messages result;
  for (const auto& turn : turns.asArray()) {
    const json::Value* items = turn.find("items");
    if (!isListOfObjects(items)) continue;
    for (const auto& item : items->asArray()) {
      const json::Value* typeValue = stringAt(item, "type");
      const std::string type = typeValue ? typeValue->asString() : "unknown";
      const json::Value* content = &item;
      for (const std::string_view key : itemContentKeys) {
        if (const json::Value* present = item.find(key)) {
          content = present;
          break;
        }
      }
      const json::Value* tool = stringAt(item, "tool");
      const std::string label = type == "commandExecution" ? "Shell" : tool ? tool->asString() : type;
      result.add(type, AgentChatBlockParser::blocks(content, classifyChatItem(type), label));
    }
  }
  return result;
}

Messages claudeMessages(const json::Value& list) {
  Messages result;
  for (const auto& message : list.asArray()) {
    const json::Value* role = stringAt(message, "sender");
    if (!role) role = stringAt(message, "role");
    const json::Value* content = message.find("text");
    if (!content) content = message.find("content");
    result.add(role ? role->asString() : "unknown", AgentChatBlockParser::blocks(content));
  }
  return result;
}

// The messages of the first form the object holds.
Messages messagesOf(const json::Value& conversation) {
  if (const json::Value* mapping = conversation.find("mapping"); isObjectOfObjects(mapping)) {
    return chatGPTMessages(*mapping);
  }
  if (const json::Value* turns = conversation.find("turns"); isListOfObjects(turns)) return codexMessages(*turns);
  for (const std::string_view key : {"chat_messages", "messages"}) {
    if (const json::Value* list = conversation.find(key); isListOfObjects(list)) return claudeMessages(*list);
  }
  return {};
}

Date startOf(const json::Value& conversation, Date fallbackDate) {
  for (const std::string_view key : startKeys) {
    if (const json::Value* value = conversation.find(key)) return date(value).value_or(fallbackDate);
  }
  return fallbackDate;
}

}  // namespace

std::string contentText(const json::Value* content) {
  if (!content) return {};
  if (content->isString()) return content->asString();
  if (content->isArray()) {
    std::string joined;
    for (const auto& element : content->asArray()) {
      const std::string text = contentText(&element);
      if (text.empty()) continue;
      if (!joined.empty()) joined += "\n\n";
      joined += text;
    }
    return joined;
  }
  if (content->isObject()) {
    if (const json::Value* text = stringAt(*content, "text")) return text->asString();
    if (const json::Value* parts = content->find("parts")) return contentText(parts);
    try {
      return ActivityWire::encode(*content);
    } catch (const std::exception&) {
      return {};
    }
  }
  return {};
}

std::optional<AgentConversation> parseAccountExport(const json::Value& conversation, AgentTranscriptProvider provider,
                                                    const json::Value& topLevel, std::size_t conversationCount,
                                                    std::string_view bytes, Date fallbackDate) {
  const json::Value* identifier = firstString(conversation, identifierKeys);
  if (!identifier || identifier->asString().empty()) return std::nullopt;
  Messages messages = messagesOf(conversation);
  if (messages.messages.empty()) return std::nullopt;

  AgentConversation result;
  result.externalID = identifier->asString();
  const json::Value* title = firstString(conversation, titleKeys);
  result.title = title ? title->asString() : std::string(displayName(provider)) + " conversation";
  result.startedAt = startOf(conversation, fallbackDate);
  result.messages = std::move(messages.messages);
  result.messageBlocks = std::move(messages.blocks);
  const bool isWholeThreadFile =
      provider == AgentTranscriptProvider::codex && topLevel.isObject() && conversationCount == 1;
  result.original = Bytes(isWholeThreadFile ? std::string(bytes) : ActivityWire::encode(conversation));
  return result;
}

}  // namespace tessaryn::AgentTranscriptParser
