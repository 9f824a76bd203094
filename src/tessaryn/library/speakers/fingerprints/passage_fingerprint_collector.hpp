#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/library/model/passage_fingerprint.hpp"
#include "tessaryn/library/model/progress_handler.hpp"
#include "tessaryn/library/model/transcript.hpp"
#include "tessaryn/library/model/transcript_store.hpp"
#include "tessaryn/library/speakers/profiles/speaker_sample_extractor.hpp"

/// Computes the voice fingerprints of a recording's passages from its session audio, so that its
/// voices can still be recognised once the audio is gone. Each passage is cut into windows of at
/// most 8 s; each window is analysed once and recorded as clean (with a unit vector and its speech
/// time) or with the reason it is not.
namespace tessaryn::PassageFingerprintCollector {

inline constexpr double windowSeconds = 8.0;
/// Windows shorter than this, or with less speech, hold too little to recognise a voice by.
inline constexpr double shortestSpeechSeconds = 1.5;
/// Progress is reported for every this many passages.
inline constexpr std::size_t passagesPerProgressLine = 25;

/// Receives the collection gathered so far, sorted by passage index, and ends the run by what it
/// throws. It is called after a passage analysed from audio once the passages analysed since the
/// last call make up a sixteenth of the collection (so after each one while the collection is
/// small), and once more at the end when analysis happened since: the calls cost time and bytes in
/// proportion to the collection, never quadratic in it.
using Checkpoint = std::function<void(const PassageFingerprintCollection& partial)>;

/// The fingerprints of every passage, by passage index. Passages without a track are handled first,
/// then microphone passages, then system audio, each in index order.
///
/// - `microphoneFile`, when given, is read in place of the microphone track's file.
/// - A passage of `previous` that still matches and was analysed is kept as it is.
/// - A passage with unusable times or no track audio gets one `unavailable` window and reads nothing.
/// - A window that another passage of the same track overlaps is `overlap` without analysis.
///
/// The session folder comes from the store (which creates it). Throws `TessarynError::invalidAudio`
/// ("Audio disappeared before passage fingerprints were saved.") when an analysable passage's audio
/// cannot be read, `Cancelled` before a passage or window once `stop` is requested, and what the
/// store, the extractor or the checkpoint throws. Checkpoints already taken stay valid: given the
/// last one as `previous`, a later run resumes where this one stopped.
PassageFingerprintCollection collect(const Transcript& transcript, TranscriptStore& store,
                                     SpeakerSampleExtractor& extractor,
                                     const std::optional<std::filesystem::path>& microphoneFile, Date collectedAt,
                                     const ProgressHandler& progress,
                                     const std::optional<PassageFingerprintCollection>& previous,
                                     const Checkpoint& checkpoint, const std::stop_token& stop);

}  // namespace tessaryn::PassageFingerprintCollector
