#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tessaryn/library/model/segment.hpp"

namespace tessaryn {

/// A position in a transcript's text: a passage (or chat message) by its index, and an offset into
/// its text in characters (user-perceived characters, as the desktop counts them).
struct TranscriptTextCursor {
  std::int64_t message = 0;
  std::int64_t character = 0;

  bool operator==(const TranscriptTextCursor&) const = default;
};

/// A piece of a transcript's text for display: passages from a start position on, cut to a budget
/// of characters and a number of pieces.
struct TranscriptTextPage {
  /// Copies of the passages, each with its text cut to the piece on this page; every other field is
  /// unchanged, so block positions still refer to the whole text.
  std::vector<Segment> segments;
  std::int64_t firstMessage = 0;  ///< The passage the page starts in.
  bool continuation = false;      ///< The page starts inside a passage's text.
  /// Where the next page starts; absent when this one reaches the end of the last passage.
  std::optional<TranscriptTextCursor> next;

  /// The page from `from` on, with at most `maximumCharacters` characters (at least 1) in at most
  /// `limit` pieces (at least 1). Passing a page's `next` gives the following page. A start past the
  /// last passage gives an empty page; an offset past the end of its passage gives an empty piece
  /// there. Never fails.
  static TranscriptTextPage make(const std::vector<Segment>& segments, const TranscriptTextCursor& from,
                                 std::int64_t maximumCharacters, std::int64_t limit);

  bool operator==(const TranscriptTextPage&) const = default;
};

}  // namespace tessaryn
