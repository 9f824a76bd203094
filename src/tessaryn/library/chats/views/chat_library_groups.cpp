#include "tessaryn/library/chats/views/chat_library_groups.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "tessaryn/foundation/text/case_mapping.hpp"
#include "tessaryn/foundation/text/white_space.hpp"
#include "tessaryn/library/store/library_order.hpp"

namespace tessaryn {
namespace {

using Chats = std::vector<const TranscriptSummary*>;

AgentChatKind kindOf(const TranscriptSummary& summary) {
  return summary.chatHierarchy ? summary.chatHierarchy->kind : AgentChatKind::conversation;
}

std::optional<Uuid> parentOf(const TranscriptSummary& summary) {
  return summary.chatHierarchy ? summary.chatHierarchy->parentTranscriptID : std::nullopt;
}

/// The agent chats of the chosen side, each id once.
Chats keptChats(const std::vector<TranscriptSummary>& summaries, bool internalReviews) {
  Chats kept;
  std::set<Uuid> ids;
  for (const TranscriptSummary& summary : summaries) {
    if (!summary.isAgentChat()) continue;
    if ((kindOf(summary) == AgentChatKind::internalReview) != internalReviews) continue;
    if (ids.insert(summary.id).second) kept.push_back(&summary);
  }
  return kept;
}

void sortInLibraryOrder(Chats& chats) {
  std::ranges::stable_sort(
      chats, [](const TranscriptSummary* a, const TranscriptSummary* b) { return precedesInLibrary(*a, *b); });
}

/// The chats, linked to their parents where the link is sound.
class ChatForest {
 public:
  explicit ChatForest(Chats chats) : chats_(std::move(chats)) {
    for (const TranscriptSummary* chat : chats_) byID_.emplace(chat->id, chat);
    for (const TranscriptSummary* chat : chats_) {
      if (const auto parent = soundParent(*chat)) {
        childrenOf_[*parent].push_back(chat);
      } else {
        roots_.push_back(chat);
      }
    }
  }

  const Chats& roots() const { return roots_; }

  const Chats& childrenOf(const Uuid& id) const {
    static const Chats none;
    const auto found = childrenOf_.find(id);
    return found == childrenOf_.end() ? none : found->second;
  }

 private:
  std::optional<Uuid> soundParent(const TranscriptSummary& chat) const {
    if (kindOf(chat) != AgentChatKind::subagent) return std::nullopt;
    const auto parentID = parentOf(chat);
    if (!parentID || *parentID == chat.id) return std::nullopt;
    const auto parent = byID_.find(*parentID);
    if (parent == byID_.end() || parent->second->agentProvider != chat.agentProvider) return std::nullopt;
    if (!chainEnds(chat.id, *parentID)) return std::nullopt;
    return parentID;
  }

  /// Whether the chain of parents from `first` ends without coming back and within the limit.
  bool chainEnds(const Uuid& chat, const Uuid& first) const {
    std::set<Uuid> seen{chat};
    std::optional<Uuid> current = first;
    while (current) {
      if (!seen.insert(*current).second || seen.size() > ChatLibraryGroups::chainLimit) return false;
      const auto found = byID_.find(*current);
      current = found == byID_.end() ? std::nullopt : parentOf(*found->second);
    }
    return true;
  }

  Chats chats_;
  std::map<Uuid, const TranscriptSummary*> byID_;
  std::map<Uuid, Chats> childrenOf_;
  Chats roots_;
};

class TreeBuilder {
 public:
  TreeBuilder(const ChatForest& forest, const TranscriptLibraryQuery& query)
      : forest_(forest), query_(query), search_(trimmed(query.search)) {}

  /// The node of a chat: there when it matches, when an ancestor matched, or when a descendant
  /// does, so that the path to every match stays visible.
  std::optional<ChatLibraryNode> node(const TranscriptSummary& chat, bool ancestorMatched) const {
    const bool matched = ChatLibraryGroups::matches(chat, query_, search_);
    Chats children = forest_.childrenOf(chat.id);
    sortInLibraryOrder(children);
    ChatLibraryNode built{chat, {}, matched};
    for (const TranscriptSummary* child : children) {
      if (auto childNode = node(*child, matched || ancestorMatched)) built.children.push_back(std::move(*childNode));
    }
    if (!matched && !ancestorMatched && built.children.empty()) return std::nullopt;
    return built;
  }

 private:
  const ChatForest& forest_;
  const TranscriptLibraryQuery& query_;
  std::string search_;
};

}  // namespace

const std::vector<ChatLibraryNode>* ChatLibraryNode::visibleChildren() const {
  return children.empty() ? nullptr : &children;
}

std::int64_t ChatLibraryNode::descendantCount() const {
  std::int64_t count = 0;
  for (const ChatLibraryNode& child : children) count += 1 + child.descendantCount();
  return count;
}

namespace ChatLibraryGroups {

ChatLibraryGroupPage page(const std::vector<TranscriptSummary>& summaries, const TranscriptLibraryQuery& query,
                          bool internalReviews) {
  const ChatForest forest(keptChats(summaries, internalReviews));
  Chats roots = forest.roots();
  sortInLibraryOrder(roots);
  const TreeBuilder builder(forest, query);
  std::vector<ChatLibraryNode> groups;
  for (const TranscriptSummary* root : roots) {
    if (auto group = builder.node(*root, false)) groups.push_back(std::move(*group));
  }

  const auto total = static_cast<std::int64_t>(groups.size());
  const LibraryPageRange range = query.pageRange(total);
  ChatLibraryGroupPage result;
  result.groups.assign(std::make_move_iterator(groups.begin() + range.start),
                       std::make_move_iterator(groups.begin() + range.end));
  result.total = total;
  result.offset = range.start;
  return result;
}

void sortNewestFirst(std::vector<TranscriptSummary>& summaries) { tessaryn::sortNewestFirst(summaries); }

bool matches(const TranscriptSummary& summary, const TranscriptLibraryQuery& query, std::string_view trimmedSearch) {
  if (query.source && summary.resolvedSource() != *query.source) return false;
  if (query.from && !(summary.startedAt >= *query.from)) return false;
  if (query.before && !(summary.startedAt < *query.before)) return false;
  if (trimmedSearch.empty()) return true;
  if (containsIgnoringCase(summary.title, trimmedSearch)) return true;
  const std::string search = lowercased(trimmedSearch);
  if (summary.id.lowercaseText().starts_with(search)) return true;
  return summary.conversationID && lowercased(*summary.conversationID).starts_with(search);
}

}  // namespace ChatLibraryGroups

}  // namespace tessaryn
