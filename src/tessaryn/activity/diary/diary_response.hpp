#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/activity/diary/memory_packet.hpp"
#include "tessaryn/activity/diary/memory_response.hpp"
#include "tessaryn/activity/diary/narrative_draft.hpp"
#include "tessaryn/activity/records/processing_failure.hpp"

namespace tessaryn {

/// The answer line of "summarize-diary".
struct ActivityDiaryResponse {
  /// A failure reported beside whatever results were kept.
  std::optional<ActivityProcessingFailure> processingFailure;
  /// The day's partial syntheses, to be sent back with the next request.
  std::optional<std::vector<ActivityMemoryPacket>> cachedPackets;
  std::optional<bool> moreWork;  ///< The day's synthesis stopped early; another run is needed.
  std::optional<ActivityMemoryResponse> memory;
  std::string revision;              ///< The request's, unchanged.
  std::vector<std::string> factIDs;  ///< Candidate IDs the model chose; empty when none were chosen.
  std::optional<std::vector<ActivityNarrativeDraftClaim>> claims;  ///< The verified narrative claims.
  std::optional<std::string> contextRevision;                      ///< Revision of the context the narrative read.
  std::optional<std::string> model;                                ///< Label of the model that wrote the narrative.
  std::optional<std::int64_t> rejectedClaims;
  std::optional<std::int64_t> modelCalls;

  /// An answer with these two fields and nothing else; back ends start from it.
  static ActivityDiaryResponse make(std::string revision, std::vector<std::string> factIDs);

  bool operator==(const ActivityDiaryResponse&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityDiaryResponse, (),
                      (processingFailure, cachedPackets, moreWork, memory, revision, factIDs, claims, contextRevision,
                       model, rejectedClaims, modelCalls))

}  // namespace tessaryn
