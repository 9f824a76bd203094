#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/foundation/core/date.hpp"

namespace tessaryn {

/// The search add-on's reply to a status request.
struct TranscriptSearchStatus {
  bool installed = false;
  bool enabled = false;
  bool agentAccess = false;
  bool indexing = false;
  std::optional<bool> compacting;
  std::optional<Date> indexedAt;
  std::int64_t transcripts = 0;
  std::int64_t passages = 0;
  std::int64_t pendingTranscripts = 0;
  bool toolsIndexed = false;
  std::int64_t bytes = 0;  ///< The index's size.
  std::optional<std::string> progress;
  std::vector<std::string> errors;  ///< Required; an empty list is an empty array.

  bool operator==(const TranscriptSearchStatus&) const = default;
};
BOOST_DESCRIBE_STRUCT(TranscriptSearchStatus, (),
                      (installed, enabled, agentAccess, indexing, compacting, indexedAt, transcripts, passages,
                       pendingTranscripts, toolsIndexed, bytes, progress, errors))

}  // namespace tessaryn
