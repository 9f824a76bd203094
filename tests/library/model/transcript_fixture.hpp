#pragma once

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/library/model/transcript.hpp"

namespace tessaryn::testing {

/// The date of an ISO 8601 text that is known to be valid.
Date dateAt(std::string_view text);

/// A transcript with every field present, the optional ones included, matching
/// tests/data/library/model/full_transcript.json.
Transcript fullTranscript();

}  // namespace tessaryn::testing
