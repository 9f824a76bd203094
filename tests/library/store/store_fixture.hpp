#pragma once

#include <string>
#include <string_view>

#include "support/library/passage.hpp"
#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/library/model/transcript.hpp"

namespace tessaryn::testing {

/// The date of an ISO 8601 text that is known to be valid.
Date dateAt(std::string_view text);

/// A finished recording of two passages, started at `startedAt`, with a fresh id.
Transcript recordingAt(const std::string& title, Date startedAt);

/// The same recording with voice data: fingerprints, embeddings and one review clip.
Transcript recordingWithVoiceData(const std::string& title, Date startedAt);

/// An imported chat with provenance and a hierarchy.
Transcript chatAt(const std::string& title, Date startedAt);

}  // namespace tessaryn::testing
