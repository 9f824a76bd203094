#pragma once

#include "tessaryn/library/model/transcript.hpp"
#include "tessaryn/library/model/transcript_store.hpp"

namespace tessaryn {

/// Checks that the speakers of a saved recording can be worked out again from its retained audio:
/// it is finished, has tracks, and every track's file is still in its session folder. Throws
/// `TessarynError::configuration` with the first reason it cannot; errors of the store pass on.
void checkSpeakerReprocessable(const Transcript& transcript, TranscriptStore& store);

}  // namespace tessaryn
