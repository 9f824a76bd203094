#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "support/temporary_folder.hpp"
#include "support/wav_fixture.hpp"
#include "tessaryn/library/model/audio_track_source.hpp"

namespace tessaryn::testing {

/// The bytes of `seconds` of 16 kHz mono 16-bit audio. An unfinished file keeps the header that a
/// capture writes first, which declares no audio, as a recorder killed mid-capture leaves it.
inline std::string speechAudio(double seconds, bool finished = true) {
  const auto samples = rampSamples(static_cast<std::size_t>(seconds * 16000));
  if (finished) return speechWAV(samples);
  return WAVFixture().format().data(pcm16(samples), 0).riffSize(36).bytes();
}

/// An audio source that writes a real WAV file of a fixed length at start and reports it at stop.
class WAVTrackSource : public AudioTrackSource {
 public:
  WAVTrackSource(TrackKind kind, double seconds, Date startedAt)
      : kind_(kind), seconds_(seconds), startedAt_(startedAt) {}

  TrackKind kind() const override { return kind_; }
  void start(const std::filesystem::path& file, std::stop_token) override {
    writeFixtureFile(file, speechAudio(seconds_));
    file_ = file;
  }
  TrackResult stop(std::stop_token) override { return TrackResult{kind_, file_, seconds_, startedAt_}; }

 private:
  TrackKind kind_;
  double seconds_;
  Date startedAt_;
  std::filesystem::path file_;
};

}  // namespace tessaryn::testing
