#pragma once

#include <cstdint>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/library/model/transcript.hpp"
#include "tessaryn/library/model/transcript_store.hpp"

namespace tessaryn {

/// Writes `changed` in place of the stored transcript `expected` that an edit started from, by the
/// store's compare-and-write: nothing is written, and false is returned, when the stored transcript
/// is no longer `expected` or was deleted.
bool writeIfUnchanged(TranscriptStore& store, const Transcript& changed, const Transcript& expected);

/// Whether stored voice evidence (passage fingerprints, review clips) of the recording may still be
/// used: its age at `now` is below the larger of 1 and `retentionDays` days.
bool isWithinVoiceRetention(const Transcript& transcript, std::int64_t retentionDays, Date now);

}  // namespace tessaryn
