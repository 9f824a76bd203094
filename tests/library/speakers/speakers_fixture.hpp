#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "support/library/passage.hpp"
#include "support/library/speakers/interfering_clock.hpp"
#include "support/library/speakers/memory_profile_store.hpp"
#include "support/library/speakers/scripted_sample_extractor.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/library/model/transcript.hpp"
#include "tessaryn/library/speakers/profiles/speaker_profile.hpp"
#include "tessaryn/library/store/json_file_store.hpp"

namespace tessaryn::testing {

inline const Speaker me = speaker::Me{};
inline const Speaker them = speaker::Them{};
inline Speaker anonymous(std::string label) { return speaker::Anonymous{std::move(label)}; }
inline Speaker named(std::string name) { return speaker::Named{std::move(name)}; }

/// The start of every recording of these tests.
Date recordingStart();

TrackInfo microphoneTrack(std::optional<std::string> fileName = "mic.wav", double startOffset = 0);
TrackInfo systemTrack(std::optional<std::string> fileName = "system.wav", double startOffset = 0);

/// Puts stand-in files at "mic.wav" and "system.wav" of a session folder, for code that only looks
/// whether a track's audio is there (the samples are read through a scripted extractor).
void writeTrackFiles(const std::filesystem::path& sessionFolder);

/// A finished recording with a fresh id, started at `recordingStart()`.
Transcript recording(std::vector<Segment> passages, std::vector<TrackInfo> tracks = {systemTrack()});

/// A vector of `size` zeros with `value` at each given position.
std::vector<float> axis(std::initializer_list<std::size_t> positions, std::size_t size = 4, float value = 1);

/// A vector whose cosine similarity with `axis({0})` is exactly `cosine` (in two dimensions of four).
std::vector<float> atCosine(double cosine);

/// A saved voice with one record per vector, learned automatically from a recording.
SpeakerProfile profileOf(const std::string& name, const std::vector<std::vector<float>>& vectors);

/// Saved recordings in a temporary library, saved voices in memory, a clock through which a test
/// plays another writer, and a sample extractor that answers each call by `script`.
class SavedRecordingsTest : public ::testing::Test {
 protected:
  explicit SavedRecordingsTest(Date clockStart = recordingStart() + 3600) : clock{clockStart} {}

  /// Unless a test says otherwise, every sample sounds like `axis({0})`, cleanly.
  std::function<SpeakerSampleAnalysis(const SampleCall&)> script = [](const SampleCall& call) {
    return cleanAnalysis(axis({0}), call.end - call.start);
  };
  TemporaryFolder root;
  JSONFileStore store{root.path()};
  MemoryProfileStore profiles;
  InterferingClock clock;
  ScriptedSampleExtractor extractor{[this](const SampleCall& call) { return script(call); }};
};

/// The message of the `TessarynError` that `action` throws, or "" when it returns.
std::string refusalOf(const std::function<void()>& action);

}  // namespace tessaryn::testing
