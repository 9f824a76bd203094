#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/library/model/agent_chat_block.hpp"

namespace tessaryn::json {
class Value;
}

namespace tessaryn {

/// A message's text and the typed blocks that lie in it, in text order and never empty.
struct ChatContent {
  std::string text;
  std::vector<AgentChatBlock> blocks;

  bool operator==(const ChatContent&) const = default;
};

/// Turns a provider's message content (a string, a list of content parts or one part) into one
/// text and its blocks. Never fails.
namespace AgentChatBlockParser {

/// The longest label a block keeps, in characters.
inline constexpr std::size_t labelCharacterLimit = 160;

/// `content` may be null for a message without content. A list without a `kind` gives one block
/// per part that has text, the parts separated by a blank line; anything else gives at most one
/// block, of `kind` when given and otherwise by the part's "type". `label` replaces the part's
/// "name".
ChatContent blocks(const json::Value* content, std::optional<AgentChatBlockKind> kind = std::nullopt,
                   std::optional<std::string_view> label = std::nullopt);

}  // namespace AgentChatBlockParser

}  // namespace tessaryn
