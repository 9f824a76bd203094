#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/model/audio_track_source.hpp"

namespace tessaryn::testing {

/// An audio source that writes fixed bytes into the file it is given and reports a fixed track.
class FakeAudioSource : public AudioTrackSource {
 public:
  struct Script {
    TrackKind kind = TrackKind::microphone;
    std::string audio = "RIFF";  ///< Written to the file at start.
    double duration = 0;
    Date startedAt;
    std::optional<TessarynError> startFailure;
    std::optional<TessarynError> stopFailure;
  };

  explicit FakeAudioSource(Script script) : script_(std::move(script)) {}

  TrackKind kind() const override { return script_.kind; }

  void start(const std::filesystem::path& file, std::stop_token) override {
    ++starts;
    if (script_.startFailure) throw *script_.startFailure;
    writeFixtureFile(file, script_.audio);
    file_ = file;
  }

  TrackResult stop(std::stop_token) override {
    ++stops;
    if (script_.stopFailure) throw *script_.stopFailure;
    return TrackResult{script_.kind, file_, script_.duration, script_.startedAt};
  }

  int starts = 0;
  int stops = 0;

 private:
  Script script_;
  std::filesystem::path file_;
};

}  // namespace tessaryn::testing
