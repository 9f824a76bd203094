#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tessaryn/library/model/segment.hpp"
#include "tessaryn/library/model/transcript_search_anchor.hpp"

namespace tessaryn {

/// Where a search anchor's passage lies in a loaded transcript, in the units the desktop shows.
struct TranscriptSearchPosition {
  std::int64_t message = 0;  ///< The anchor's passage index.
  std::int64_t block = 0;    ///< The anchor's block index within it.
  /// The passage's start within its block in characters for a text block; 0 for any other kind.
  std::int64_t characterOffset = 0;
  /// The passage's start within its block in characters, whatever the block's kind.
  std::int64_t blockCharacterOffset = 0;

  /// The anchor placed in `segments`, which the caller loaded for the anchor's transcript (its id and
  /// revision are not examined). A passage without blocks is one text block over its whole text.
  /// Nothing when the anchor does not fit: a passage or block index out of range, a stretch that
  /// leaves its block, a position that splits a character's UTF-16 units or lies outside the text, or
  /// an end that overflows.
  static std::optional<TranscriptSearchPosition> resolve(const TranscriptSearchAnchor& anchor,
                                                         const std::vector<Segment>& segments);

  bool operator==(const TranscriptSearchPosition&) const = default;
};

}  // namespace tessaryn
