#include "tessaryn/library/store/transcript_library_query.hpp"

#include <algorithm>

#include "tessaryn/foundation/text/case_mapping.hpp"
#include "tessaryn/foundation/text/white_space.hpp"
#include "tessaryn/library/store/library_order.hpp"

namespace tessaryn {
namespace {

bool matchesText(const TranscriptSummary& row, std::string_view search) {
  if (search.empty()) return true;
  if (containsIgnoringCase(row.title, search)) return true;
  return row.id.lowercaseText().starts_with(lowercased(search));
}

// The start of the last page for `total` rows of `pageSize` each; 0 for no rows.
std::int64_t lastPageStart(std::int64_t total, std::int64_t pageSize) {
  if (total < 1) return 0;
  return pageSize * ((total - 1) / pageSize);
}

}  // namespace

bool TranscriptLibraryQuery::matches(const TranscriptSummary& row, std::string_view trimmedSearch) const {
  if (row.isAgentChat() != chats) return false;
  if (source && row.resolvedSource() != *source) return false;
  if (from && !(row.startedAt >= *from)) return false;
  if (before && !(row.startedAt < *before)) return false;
  return matchesText(row, trimmedSearch);
}

LibraryPageRange TranscriptLibraryQuery::pageRange(std::int64_t total) const {
  const std::int64_t pageSize = std::clamp<std::int64_t>(limit, 1, largestLimit);
  const std::int64_t start = std::min(std::max<std::int64_t>(offset, 0), lastPageStart(total, pageSize));
  return {.start = start, .end = std::min(total, start + pageSize)};
}

TranscriptLibraryPage TranscriptLibraryQuery::page(const std::vector<TranscriptSummary>& rows) const {
  const std::string_view trimmedSearch = trimmed(search);
  std::vector<TranscriptSummary> passing;
  for (const TranscriptSummary& row : rows) {
    if (matches(row, trimmedSearch)) passing.push_back(row);
  }
  sortNewestFirst(passing);

  const auto total = static_cast<std::int64_t>(passing.size());
  const LibraryPageRange range = pageRange(total);

  TranscriptLibraryPage page;
  page.rows.assign(std::make_move_iterator(passing.begin() + range.start),
                   std::make_move_iterator(passing.begin() + range.end));
  page.total = total;
  page.offset = range.start;
  return page;
}

}  // namespace tessaryn
