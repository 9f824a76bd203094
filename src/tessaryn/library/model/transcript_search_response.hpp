#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/library/model/transcript_search_anchor.hpp"

namespace tessaryn {

// The search add-on's reply to a search. Labels and scores are passed through: nothing here reads
// them.

/// A transcript above a hit's transcript, such as the chat that a sub-conversation belongs to.
struct TranscriptSearchReference {
  Uuid id;
  std::string title;
  std::string kind;
  std::string source;

  bool operator==(const TranscriptSearchReference&) const = default;
};
BOOST_DESCRIBE_STRUCT(TranscriptSearchReference, (), (id, title, kind, source))

/// One search result.
struct TranscriptSearchHit {
  std::string id;
  std::string title;
  std::string excerpt;
  std::string source;
  Date date;
  std::string contentKind;
  std::string chatKind;
  double score = 0;
  bool stale = false;  ///< The indexed text may be out of date.
  TranscriptSearchAnchor anchor;
  std::vector<TranscriptSearchReference> ancestors;
  std::string openURL;  ///< A link that opens the hit's passage.
  std::optional<std::string> matchKind;

  bool operator==(const TranscriptSearchHit&) const = default;
};
BOOST_DESCRIBE_STRUCT(TranscriptSearchHit, (),
                      (id, title, excerpt, source, date, contentKind, chatKind, score, stale, anchor, ancestors,
                       openURL, matchKind))

struct TranscriptSearchResponse {
  std::vector<TranscriptSearchHit> results;  ///< In the add-on's order.
  std::optional<Date> indexedAt;
  std::int64_t pendingTranscripts = 0;
  bool toolsIndexed = false;
  bool truncated = false;  ///< More hits matched than were returned.

  bool operator==(const TranscriptSearchResponse&) const = default;
};
BOOST_DESCRIBE_STRUCT(TranscriptSearchResponse, (), (results, indexedAt, pendingTranscripts, toolsIndexed, truncated))

}  // namespace tessaryn
