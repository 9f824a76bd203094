#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <vector>

#include "tessaryn/library/model/progress_handler.hpp"
#include "tessaryn/library/speakers/diarization/diarization_outcome.hpp"
#include "tessaryn/library/speakers/profiles/speaker_profile.hpp"

namespace tessaryn {

/// Separates one track's audio into speakers. The host application supplies it. Calls block until
/// done, throw `Cancelled` once `stop` is requested, and pass any failure of their own on; turn times
/// are relative to the file.
class SpeakerDiarizer {
 public:
  virtual ~SpeakerDiarizer() = default;

  /// The speakers of the file, as many as the diarizer finds.
  virtual DiarizationOutcome diarize(const std::filesystem::path& audio, const ProgressHandler& progress,
                                     std::stop_token stop) = 0;

  /// The same with an expected number of speakers. A diarizer that does not override this handles
  /// an absent count as the call above and refuses a present one with `TessarynError::configuration`
  /// ("This diarizer does not support a speaker count override."). A class that overrides only
  /// the call above brings this one into scope with `using SpeakerDiarizer::diarize;`.
  virtual DiarizationOutcome diarize(const std::filesystem::path& audio, std::optional<std::int64_t> speakerCount,
                                     const ProgressHandler& progress, std::stop_token stop);

 protected:
  SpeakerDiarizer() = default;
  SpeakerDiarizer(const SpeakerDiarizer&) = default;
  SpeakerDiarizer& operator=(const SpeakerDiarizer&) = default;
};

/// Corrects a separation against the saved voices eligible for the recording, for instance with
/// `SpeakerWindowRefinement`. The host application supplies it; it blocks, honours `stop` and passes
/// its failures on.
class SpeakerRefiner {
 public:
  virtual ~SpeakerRefiner() = default;

  virtual DiarizationOutcome refine(const std::filesystem::path& audio, const DiarizationOutcome& outcome,
                                    const std::vector<SpeakerProfile>& profiles, double threshold, double margin,
                                    const ProgressHandler& progress, std::stop_token stop) = 0;

 protected:
  SpeakerRefiner() = default;
  SpeakerRefiner(const SpeakerRefiner&) = default;
  SpeakerRefiner& operator=(const SpeakerRefiner&) = default;
};

}  // namespace tessaryn
