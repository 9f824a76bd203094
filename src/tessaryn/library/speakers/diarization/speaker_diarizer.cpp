#include "tessaryn/library/speakers/diarization/speaker_diarizer.hpp"

#include "tessaryn/foundation/core/tessaryn_error.hpp"

namespace tessaryn {

DiarizationOutcome SpeakerDiarizer::diarize(const std::filesystem::path& audio,
                                            std::optional<std::int64_t> speakerCount, const ProgressHandler& progress,
                                            std::stop_token stop) {
  if (speakerCount) throw TessarynError::configuration("This diarizer does not support a speaker count override.");
  return diarize(audio, progress, std::move(stop));
}

}  // namespace tessaryn
