#include "tessaryn/library/model/speaker_attribution_options.hpp"

#include "tessaryn/foundation/core/tessaryn_error.hpp"

namespace tessaryn {
namespace {

bool isAllowedCount(const std::optional<std::int64_t>& count) {
  return !count ||
         (SpeakerAttributionOptions::fewestSpeakers <= *count && *count <= SpeakerAttributionOptions::mostSpeakers);
}

}  // namespace

std::optional<std::int64_t> SpeakerAttributionOptions::speakerCount(TrackKind track) const {
  return track == TrackKind::microphone ? microphoneCount : systemCount;
}

void SpeakerAttributionOptions::validate() const {
  if (!isAllowedCount(microphoneCount) || !isAllowedCount(systemCount)) {
    throw TessarynError::configuration("A speaker count must be between 1 and 50, or Automatic.");
  }
}

}  // namespace tessaryn
