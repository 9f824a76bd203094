#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/library/model/transcript_summary.hpp"

namespace tessaryn {

/// One page of the transcript library.
struct TranscriptLibraryPage {
  std::vector<TranscriptSummary> rows;  ///< Newest first.
  std::int64_t total = 0;               ///< Rows that passed the filter, over all pages.
  std::int64_t offset = 0;              ///< The index of the first row, after clamping.
};

/// The rows [start, end) that a page shows out of all that passed.
struct LibraryPageRange {
  std::int64_t start = 0;
  std::int64_t end = 0;
};

/// What the library shows: recordings or imported chats, filtered, newest first, one page at a
/// time. A pure computation over the rows it is given.
struct TranscriptLibraryQuery {
  static constexpr std::int64_t largestLimit = 200;

  bool chats = false;  ///< Only imported chats, or only recordings.
  /// Matched against titles (ignoring case) and the start of the lower-case id text; white space at
  /// either end is ignored, and an empty text matches everything.
  std::string search;
  std::optional<std::string> source;  ///< Only rows whose resolved source is exactly this.
  std::optional<Date> from;           ///< Only rows that started at or after it.
  std::optional<Date> before;         ///< Only rows that started strictly before it.
  std::int64_t offset = 0;            ///< Index of the first row wanted.
  std::int64_t limit = 0;             ///< Rows per page; held between 1 and 200.

  /// The rows that pass, in library order, from `offset` on. An offset past the end gives the last
  /// page; a negative one the first.
  TranscriptLibraryPage page(const std::vector<TranscriptSummary>& rows) const;

  /// The page of `total` rows that `offset` and `limit` ask for: the limit held between 1 and 200,
  /// an offset past the end moved to the start of the last page, a negative one to 0. Shared by every
  /// view that pages the library, so that they clamp alike.
  LibraryPageRange pageRange(std::int64_t total) const;

  /// Whether one row passes, given the already trimmed search text.
  bool matches(const TranscriptSummary& row, std::string_view trimmedSearch) const;
};

}  // namespace tessaryn
