#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/library/model/transcript.hpp"
#include "tessaryn/library/recording/recording_pipeline.hpp"

// Names the speakers of saved meetings after the saved voices their kept voice data matches:
// passage fingerprints of the current model first, speaker embeddings only for a transcript without
// fingerprints, and only while the recording is within the voice retention period. Voice profiles
// are only read. Saves go by compare-and-write.

namespace tessaryn {

struct SpeakerRelabelReport {
  Uuid id;
  std::string title;
  bool hasNoVoiceData = false;  ///< Too old, or nothing stored: nothing could be matched.
  std::int64_t relabeledCount = 0;
  Transcript transcript;

  /// "<title>: no voice data, needs audio", "<title>: 2 speaker labels updated" or "<title>: no change".
  std::string summary() const;
  bool operator==(const SpeakerRelabelReport&) const = default;
};

/// Relabels one transcript, with matches restricted to the voice named `name` (any letter case)
/// when given. Fails with "The recording changed during voice matching. Try again." when another
/// writer saved it meanwhile.
SpeakerRelabelReport relabelSpeakers(const RecordingPipeline& pipeline, const Uuid& id, bool dryRun,
                                     const std::optional<std::string>& name = std::nullopt);
/// Relabels every stored transcript, newest first, and exports again those that changed (an export
/// failure is ignored). The first relabelling failure ends it.
std::vector<SpeakerRelabelReport> relabelAllSpeakers(RecordingPipeline& pipeline, bool dryRun,
                                                     const std::stop_token& stop = {});
/// Lets review clips and voice data name the speakers of every finished meeting (chats and
/// `excluding` left alone) and exports again those that changed. Returns (updated, failed); one
/// transcript's failure does not stop the others, but a cancellation stops all.
std::pair<std::int64_t, std::int64_t> relabelMeetings(RecordingPipeline& pipeline,
                                                      const std::optional<std::string>& name,
                                                      SpeakerSampleExtractor& extractor,
                                                      const std::set<Uuid>& excluding,
                                                      const std::stop_token& stop = {});

}  // namespace tessaryn
