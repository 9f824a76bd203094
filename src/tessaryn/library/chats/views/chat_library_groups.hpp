#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "tessaryn/library/model/transcript_summary.hpp"
#include "tessaryn/library/store/transcript_library_query.hpp"

namespace tessaryn {

/// One chat in the library tree, with the subagent chats it started nested below it.
struct ChatLibraryNode {
  TranscriptSummary summary;
  std::vector<ChatLibraryNode> children;  ///< The subagent chats that survived the filter, newest first.
  /// The chat itself satisfies the query; false for a chat shown only on the way to or from one that does.
  bool matchesFilter = false;

  /// The children, or nothing when there are none: whether a row can be expanded.
  const std::vector<ChatLibraryNode>* visibleChildren() const;
  /// All nodes below this one.
  std::int64_t descendantCount() const;

  bool operator==(const ChatLibraryNode&) const = default;
};

/// One page of top-level groups.
struct ChatLibraryGroupPage {
  std::vector<ChatLibraryNode> groups;
  std::int64_t total = 0;   ///< Top-level groups over all pages.
  std::int64_t offset = 0;  ///< The index of this page's first group among all groups.

  bool hasMore() const { return offset + static_cast<std::int64_t>(groups.size()) < total; }
  bool hasPrevious() const { return offset > 0; }

  bool operator==(const ChatLibraryGroupPage&) const = default;
};

/// The collected agent chats as trees: every subagent chat nested under the chat that started it when
/// that link is sound, filtered by the library query with the path to every match kept, every level
/// newest first, one page of top-level groups at a time. Internal review chats are listed apart,
/// never among the others. Pure computation; nothing fails.
namespace ChatLibraryGroups {

/// The longest chain of parents a subagent chat may hang below; deeper or looping chains make it a
/// top-level group.
inline constexpr std::size_t chainLimit = 128;

/// The page of `query`'s offset and limit. `internalReviews` lists only the internal review chats,
/// each on its own; otherwise they are left out. Of summaries with the same id the first counts.
ChatLibraryGroupPage page(const std::vector<TranscriptSummary>& summaries, const TranscriptLibraryQuery& query,
                          bool internalReviews);

/// Library order: later starts first, equal starts by the upper-case id text.
void sortNewestFirst(std::vector<TranscriptSummary>& summaries);

/// Whether the chat satisfies the query's source, dates and search (already trimmed): its title holds
/// the search text in any case, or its id or conversation id begins with it in any case.
bool matches(const TranscriptSummary& summary, const TranscriptLibraryQuery& query, std::string_view trimmedSearch);

}  // namespace ChatLibraryGroups

}  // namespace tessaryn
