// Belongs to wav_info.hpp: the writing of a range of a recording as a voice clip.

#include <fcntl.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/os/atomic_write.hpp"
#include "tessaryn/library/audio/positioned_file.hpp"
#include "tessaryn/library/audio/speech_wav_format.hpp"
#include "tessaryn/library/audio/wav_info.hpp"
#include "tessaryn/library/audio/wav_layout.hpp"

namespace tessaryn {
namespace {

// Times taken from a transcript may end a hair past the last sample of the audio.
constexpr double endTolerance = 0.001;

void requireClipRange(const WAVInfo& info, double start, double end) {
  const bool valid = SpeechWAVFormat::matches(info) && std::isfinite(start) && std::isfinite(end) && start >= 0 &&
                     end > start && end - start <= WAVInfo::maximumVoiceClipSeconds &&
                     end <= info.duration + endTolerance;
  if (!valid) throw TessarynError::invalidAudio("Voice clips require a valid range of 16 kHz mono PCM audio.");
}

std::int64_t nearestSample(double seconds) { return std::llround(seconds * SpeechWAVFormat::sampleRate); }

}  // namespace

void WAVInfo::writeVoiceClip(const std::filesystem::path& source, const std::filesystem::path& destination,
                             double start, double end) {
  const PositionedFile audio(source, O_RDONLY);
  const Layout layout = readWAVLayout(audio);
  requireClipRange(layout.info, start, end);

  const std::int64_t firstSample = nearestSample(start);
  const std::int64_t endSample = std::min(layout.info.frameCount, nearestSample(end));
  const std::int64_t byteCount = (endSample - firstSample) * SpeechWAVFormat::bytesPerFrame;
  if (byteCount <= 0) throw TessarynError::invalidAudio("Empty voice clip.");

  // At most eight seconds, so the clip is built whole in memory and written in one step.
  const std::string samples = audio.readAt(layout.dataOffset + firstSample * SpeechWAVFormat::bytesPerFrame, byteCount);
  if (std::ssize(samples) < byteCount) {
    throw TessarynError::invalidAudio("Incomplete voice clip.");
  }
  writeFileAtomically(destination, SpeechWAVFormat::header(byteCount) + samples, {.mode = 0600});
}

}  // namespace tessaryn
