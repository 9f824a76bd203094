#include "tessaryn/library/model/agent_chat_block_parser.hpp"

#include <array>
#include <utility>

#include "tessaryn/foundation/json/activity_wire.hpp"
#include "tessaryn/foundation/json/value.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/foundation/text/utf16.hpp"

namespace tessaryn::AgentChatBlockParser {
namespace {

using enum AgentChatBlockKind;

constexpr std::string_view partSeparator = "\n\n";
constexpr std::int64_t partSeparatorLength = 2;  // UTF-16 units of two line feeds

// Content-part types, compared exactly; every other type is text.
constexpr auto partKinds = std::to_array<std::pair<std::string_view, AgentChatBlockKind>>({
    {"tool_use", toolCall},
    {"function_call", toolCall},
    {"server_tool_use", toolCall},
    {"tool_result", toolResult},
    {"function_call_output", toolResult},
    {"tool_search_tool_result", toolResult},
    {"web_search_tool_result", toolResult},
    {"thinking", reasoning},
    {"redacted_thinking", reasoning},
    {"reasoning", reasoning},
});

/// The object, when the content is an object with at least one member.
const json::Value::Object* membersOf(const json::Value* content) {
  if (!content || !content->isObject() || content->asObject().empty()) return nullptr;
  return &content->asObject();
}

std::optional<std::string> stringMember(const json::Value::Object* members, std::string_view key) {
  if (!members) return std::nullopt;
  const auto found = members->find(key);
  if (found == members->end() || !found->second.isString()) return std::nullopt;
  return found->second.asString();
}

AgentChatBlockKind kindOfPart(const json::Value* content) {
  const auto type = stringMember(membersOf(content), "type");
  if (!type) return text;
  for (const auto& [name, kind] : partKinds) {
    if (name == *type) return kind;
  }
  return text;
}

/// The object written as compact JSON with sorted keys; empty when it cannot be written.
std::string compactText(const json::Value& object) {
  try {
    return ActivityWire::encode(object);
  } catch (const json::EncodingError&) {
    return {};
  }
}

std::string joinedText(const json::Value::Array& elements) {
  std::string joined;
  for (const json::Value& element : elements) {
    const std::string part = blocks(&element).text;
    if (part.empty()) continue;
    if (!joined.empty()) joined += partSeparator;
    joined += part;
  }
  return joined;
}

std::string textOfPart(const json::Value* content) {
  if (!content) return {};
  if (content->isString()) return content->asString();
  if (content->isArray()) return joinedText(content->asArray());
  if (!content->isObject()) return {};
  if (const json::Value* text = content->find("text"); text && text->isString()) return text->asString();
  if (const json::Value* parts = content->find("parts")) return blocks(parts).text;
  return compactText(*content);
}

std::optional<std::string> labelOfPart(const json::Value* content, std::optional<std::string_view> label) {
  std::optional<std::string> chosen =
      label ? std::optional<std::string>(*label) : stringMember(membersOf(content), "name");
  if (chosen) *chosen = std::string(characterPrefix(*chosen, labelCharacterLimit));
  return chosen;
}

std::optional<std::string> callIDOfPart(const json::Value* content) {
  const json::Value::Object* members = membersOf(content);
  if (auto toolUseID = stringMember(members, "tool_use_id")) return toolUseID;
  return stringMember(members, "id");
}

/// One block per part that has text, the texts separated by a blank line.
ChatContent contentOfList(const json::Value::Array& elements) {
  ChatContent content;
  std::int64_t offset = 0;
  for (const json::Value& element : elements) {
    ChatContent part = blocks(&element);
    if (part.text.empty()) continue;
    if (!content.text.empty()) {
      content.text += partSeparator;
      offset += partSeparatorLength;
    }
    for (AgentChatBlock& block : part.blocks) {
      block.location += offset;
      content.blocks.push_back(std::move(block));
    }
    offset += static_cast<std::int64_t>(utf16Length(part.text));
    content.text += part.text;
  }
  return content;
}

ChatContent contentOfPart(const json::Value* content, std::optional<AgentChatBlockKind> kind,
                          std::optional<std::string_view> label) {
  std::string text = textOfPart(content);
  if (text.empty()) return {};
  const auto length = static_cast<std::int64_t>(utf16Length(text));
  AgentChatBlock block{kind.value_or(kindOfPart(content)), labelOfPart(content, label), callIDOfPart(content), 0,
                       length};
  return ChatContent{std::move(text), {std::move(block)}};
}

}  // namespace

ChatContent blocks(const json::Value* content, std::optional<AgentChatBlockKind> kind,
                   std::optional<std::string_view> label) {
  if (content && content->isArray() && !kind) return contentOfList(content->asArray());
  return contentOfPart(content, kind, label);
}

}  // namespace tessaryn::AgentChatBlockParser
