#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/library/wav_track_source.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/clock.hpp"
#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/recording/recording_pipeline.hpp"
#include "tessaryn/library/store/json_file_store.hpp"

namespace tessaryn::testing {

Date dateAt(std::string_view text);
EngineSegment spoken(double start, double end, std::string text);

/// A reporting engine that answers passages by track file name and can be told to fail on one
/// file, or to run a callback while it works (for a writer that edits the transcript meanwhile).
class ScriptedEngine : public ReportingTranscriptionEngine {
 public:
  std::string name() const override { return engineName; }
  std::vector<EngineSegment> transcribe(const std::filesystem::path& file, const TranscriptionOptions& options,
                                        std::stop_token stop) override {
    return transcribe(file, options, {}, stop);
  }
  std::vector<EngineSegment> transcribe(const std::filesystem::path& file, const TranscriptionOptions&,
                                        const ProgressHandler&, std::stop_token stop) override;

  std::map<std::string, std::vector<EngineSegment>> segmentsByFileName;
  std::set<std::string> failsOn;
  std::function<void(const std::filesystem::path&)> whileWorking;
  std::vector<std::string> calls;  ///< File names, in order.
  std::string engineName = "scripted";
};

/// A library on disk with a notes folder, a fixed clock and one pipeline over them.
class RecordingFixture : public ::testing::Test {
 protected:
  RecordingFixture();

  /// A pipeline over the library with the engine and one folder destination.
  std::unique_ptr<RecordingPipeline> makePipeline(RetentionConfig retention = {}, bool storageOnly = false);
  /// A finished recording with real WAV tracks of the given lengths (0 leaves a track out).
  Transcript savedRecording(double microphoneSeconds, double systemSeconds);
  std::filesystem::path sessionFile(const Uuid& id, const std::string& name);

  TemporaryFolder folder{"recording"};
  FixedClock clock{dateAt("2026-03-05T14:07:09Z")};
  std::shared_ptr<JSONFileStore> store;
  std::shared_ptr<ScriptedEngine> engine = std::make_shared<ScriptedEngine>();
  std::filesystem::path notesFolder;
  std::vector<std::string> progress;
  std::unique_ptr<RecordingPipeline> pipeline;
};

}  // namespace tessaryn::testing
