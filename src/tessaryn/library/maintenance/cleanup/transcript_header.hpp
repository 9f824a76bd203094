#pragma once

#include <boost/describe.hpp>
#include <optional>
#include <string_view>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/foundation/json/element_count.hpp"
#include "tessaryn/library/model/agent_transcript_provenance.hpp"

namespace tessaryn {

/// The part of a canonical transcript file that maintenance reads without decoding the whole
/// transcript: the segments are counted, never built. "segments" is required and must be an array.
struct TranscriptHeader {
  Uuid id;
  Date updatedAt;
  std::optional<AgentTranscriptProvenance> agentProvenance;
  json::ElementCount segments;
};
BOOST_DESCRIBE_STRUCT(TranscriptHeader, (), (id, updatedAt, agentProvenance, segments))

/// The header of a stored transcript's text; throws the decoder's error when it is not one.
TranscriptHeader decodeTranscriptHeader(std::string_view text);

}  // namespace tessaryn
