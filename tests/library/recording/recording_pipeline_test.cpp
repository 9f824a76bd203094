#include "tessaryn/library/recording/recording_pipeline.hpp"

#include <gtest/gtest.h>

#include "support/error_message.hpp"
#include "support/present.hpp"
#include "support/wav_fixture.hpp"

#include <cmath>
#include <filesystem>

#include "recording_fixture.hpp"
#include "support/library/fake_audio_source.hpp"
#include "support/library/fake_engine.hpp"
#include "tessaryn/library/notes/folder_destination.hpp"
#include "tessaryn/library/recording/engine_timing.hpp"
#include "tessaryn/library/recording/processing_note.hpp"
#include "tessaryn/library/recording/retention_policy.hpp"
#include "tessaryn/library/store/capture_owner.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;
using testing::dateAt;
using testing::FakeAudioSource;
using testing::readFixtureFile;
using testing::spoken;
using testing::WAVTrackSource;
using testing::writeFixtureFile;

std::string configurationMessage(const std::function<void()>& action) {
  return testing::errorMessageOf(action, "(no error)");
}

class RecordingPipelineTest : public testing::RecordingFixture {};

std::shared_ptr<FakeAudioSource> sourceOf(TrackKind kind, Date startedAt,
                                          std::optional<TessarynError> startFailure = std::nullopt,
                                          std::optional<TessarynError> stopFailure = std::nullopt) {
  return std::make_shared<FakeAudioSource>(
      FakeAudioSource::Script{kind, "RIFF", 5, startedAt, std::move(startFailure), std::move(stopFailure)});
}

TEST_F(RecordingPipelineTest, RecordsProcessesExportsAndReleasesAudio) {
  const Date started = clock.now();
  std::vector<std::shared_ptr<AudioTrackSource>> sources{
      std::make_shared<WAVTrackSource>(TrackKind::microphone, 12, started),
      std::make_shared<WAVTrackSource>(TrackKind::systemAudio, 11, started + 1.5)};
  const Uuid id = pipeline->start("Weekly sync", CaptureDevice::mac, sources, {});
  const fs::path session = store->sessionDirectory(id);
  EXPECT_TRUE(isCaptureActive(session));
  EXPECT_FALSE(store->load(id).endedAt);

  clock.advance(12);
  const Transcript stopped = pipeline->stop();
  EXPECT_FALSE(fs::exists(session / captureOwnerFileName));
  ASSERT_EQ(stopped.tracks.size(), 2U);
  EXPECT_EQ(stopped.tracks[1], (TrackInfo{TrackKind::systemAudio, "system.wav", 11, 1.5}));
  EXPECT_EQ(pipeline->activeTranscriptID(), std::nullopt);

  engine->segmentsByFileName["mic.wav"] = {spoken(0.5, 3, "I will send the agenda tonight.")};
  engine->segmentsByFileName["system.wav"] = {spoken(4, 7, "Thanks, talk to you on Monday.")};
  const Transcript processed = pipeline->process(id, {});
  ASSERT_EQ(processed.segments.size(), 2U);
  EXPECT_EQ(processed.segments[0].speaker, Speaker(speaker::Me{}));
  EXPECT_EQ(processed.segments[1].speaker, Speaker(speaker::Them{}));
  EXPECT_DOUBLE_EQ(processed.segments[1].start, 5.5);
  EXPECT_EQ(processed.engine, "scripted");
  EXPECT_EQ(store->load(id), processed);
  EXPECT_EQ(progress.at(0), "Transcribing microphone (12 s)");

  const Transcript exported = pipeline->exportTranscript(id);
  ASSERT_EQ(exported.exports.size(), 1U);
  EXPECT_EQ(FolderDestination::frontMatterTranscriptID(readFixtureFile(exported.exports[0].location)), id.text());
  const Transcript finished = pipeline->finishAfterExport(id);
  EXPECT_FALSE(fs::exists(session));
  EXPECT_EQ(finished.tracks[0].fileName, std::nullopt);
  EXPECT_EQ(store->load(id), finished);
}

TEST_F(RecordingPipelineTest, EndsACaptureWhateverItsSourcesDo) {
  const Date started = clock.now();
  auto first = sourceOf(TrackKind::microphone, started);
  auto failing = sourceOf(TrackKind::systemAudio, started, std::nullopt, TessarynError::invalidAudio("device gone"));
  auto last = sourceOf(TrackKind::microphone, started);
  const Uuid id = pipeline->start("Call", CaptureDevice::mac, {first, failing, last}, {});
  EXPECT_EQ(configurationMessage([&] { pipeline->stop(); }), "device gone");
  EXPECT_EQ(first->stops, 1);
  EXPECT_EQ(last->stops, 1);
  EXPECT_EQ(pipeline->activeTranscriptID(), std::nullopt);
  EXPECT_EQ(pipeline->activeSourceCount(), 0U) << "no source outlives its capture";
  EXPECT_FALSE(store->load(id).endedAt) << "left to recovery";

  auto refusing = sourceOf(TrackKind::systemAudio, started, TessarynError::permissionDenied("no screen recording"));
  auto before = sourceOf(TrackKind::microphone, started);
  EXPECT_THROW(pipeline->start("Call", CaptureDevice::mac, {before, refusing}, {}), TessarynError);
  EXPECT_EQ(before->stops, 1);
  EXPECT_EQ(pipeline->captureOwner(), std::nullopt);
  EXPECT_EQ(pipeline->activeTranscriptID(), std::nullopt);
  EXPECT_EQ(pipeline->activeSourceCount(), 0U);

  EXPECT_EQ(configurationMessage([&] { pipeline->stop(); }), "No active recording to stop.");
  EXPECT_EQ(configurationMessage([&] { pipeline->renameActiveRecording("x"); }), "No active recording to rename.");
}

TEST_F(RecordingPipelineTest, RenamesTheRecordingBeingCaptured) {
  const Uuid id = pipeline->start("Call", CaptureDevice::mac, {}, {});
  clock.advance(5);
  pipeline->renameActiveRecording(" \n Budget review\n");
  EXPECT_EQ(store->load(id).title, "Budget review");
  const Date renamedAt = store->load(id).updatedAt;
  clock.advance(5);
  pipeline->renameActiveRecording("Budget review");
  EXPECT_EQ(store->load(id).updatedAt, renamedAt);
  EXPECT_EQ(configurationMessage([&] { pipeline->renameActiveRecording(" \n "); }), "A meeting title cannot be empty.");
  const Transcript stopped = pipeline->stop();
  EXPECT_TRUE(stopped.tracks.empty());
  EXPECT_EQ(stopped.endedAt, clock.now());
}

TEST_F(RecordingPipelineTest, ImportsCopiesAndNeverLosesTheTrackInPlace) {
  writeFixtureFile(folder / "in" / "mic.wav", testing::speechAudio(6));
  writeFixtureFile(folder / "in" / "call.wav", testing::speechAudio(5));
  const Uuid id = Uuid::random();
  pipeline->importAudio(
      "Imported", CaptureDevice::imported, clock.now(), {},
      {{TrackKind::microphone, folder / "in" / "mic.wav", 0}, {TrackKind::systemAudio, folder / "in" / "call.wav", 3}},
      id);
  const Transcript imported = store->load(id);
  EXPECT_EQ(imported.endedAt, clock.now() + 8);
  EXPECT_EQ(imported.tracks.at(1).fileName, "system.wav");
  EXPECT_TRUE(fs::exists(folder / "in" / "call.wav"));

  writeFixtureFile(folder / "in" / "broken.wav", "not audio");
  EXPECT_THROW(pipeline->importAudio("Again", CaptureDevice::imported, clock.now(), {},
                                     {{TrackKind::microphone, folder / "in" / "broken.wav", 0}}, id),
               TessarynError);
  EXPECT_EQ(readFixtureFile(sessionFile(id, "mic.wav")), testing::speechAudio(6));
  EXPECT_EQ(std::distance(fs::directory_iterator(store->sessionDirectory(id)), fs::directory_iterator()), 2);
}

// A second track that is no PCM audio is named as the track the user knows, not by a temporary
// name of the import's own, and the import leaves nothing of its own behind.
TEST_F(RecordingPipelineTest, AnImportedTrackThatIsNotPcmIsNamedAsItsTrack) {
  writeFixtureFile(folder / "in" / "mic.wav", testing::speechAudio(6));
  writeFixtureFile(folder / "in" / "float.wav",
                   testing::WAVFixture().format({.formatTag = 3}).data(std::string(64, '\0')).bytes());
  const Uuid id = Uuid::random();
  try {
    pipeline->importAudio("Imported", CaptureDevice::imported, clock.now(), {},
                          {{TrackKind::microphone, folder / "in" / "mic.wav", 0},
                           {TrackKind::systemAudio, folder / "in" / "float.wav", 0}},
                          id);
    ADD_FAILURE() << "a float track was imported";
  } catch (const TessarynError& error) {
    EXPECT_EQ(error.message(), "Expected PCM WAV audio in system.wav");
  }
  for (const auto& entry : fs::directory_iterator(store->sessionDirectory(id)))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
}

TEST_F(RecordingPipelineTest, RepairsUnfinishedTracksAndSkipsEmptyOnes) {
  Transcript recording = savedRecording(0, 0);
  writeFixtureFile(sessionFile(recording.id, "system.wav"), testing::speechAudio(2.5, false));
  writeFixtureFile(sessionFile(recording.id, "mic.wav"), testing::speechAudio(0.4));
  recording.tracks = {TrackInfo{TrackKind::microphone, "mic.wav", 0.4, 0},
                      TrackInfo{TrackKind::systemAudio, "system.wav", 0, 0}};
  store->save(recording);
  const Transcript processed = pipeline->process(recording.id, {});
  EXPECT_EQ(progress.at(0), "Recovered 2 s from an unfinished system audio track");
  EXPECT_EQ(progress.at(1), "Skipping empty microphone track");
  EXPECT_EQ(progress.at(2), "Transcribing system audio (2 s)");
  EXPECT_DOUBLE_EQ(processed.tracks[1].duration, 2.5);
  EXPECT_EQ(engine->calls, std::vector<std::string>{"system.wav"});
  ASSERT_TRUE(processed.processingNotes);
  EXPECT_EQ(testing::present(processed.processingNotes).front(),
            "2026-03-05 14:07:09 Recovered 2 s from an unfinished system audio track");
}

TEST_F(RecordingPipelineTest, NeverRewritesAFileThatATrackLinksTo) {
  Transcript recording = savedRecording(0, 0);
  const fs::path elsewhere = folder.path() / "elsewhere.wav";
  const std::string unfinished = testing::speechAudio(2.5, false);
  writeFixtureFile(elsewhere, unfinished);
  fs::create_symlink(elsewhere, sessionFile(recording.id, "system.wav"));
  recording.tracks = {TrackInfo{TrackKind::systemAudio, "system.wav", 0, 0}};
  store->save(recording);
  pipeline->process(recording.id, {});
  EXPECT_EQ(readFixtureFile(elsewhere), unfinished);
  EXPECT_TRUE(std::ranges::none_of(progress, [](const std::string& line) { return line.starts_with("Recovered"); }));
}

TEST_F(RecordingPipelineTest, LeavesATranscriptWithoutAudioAsItIs) {
  Transcript recording = savedRecording(0, 0);
  recording.segments = {Segment{speaker::Me{}, 0, 1, "kept", {}, {}, {}, {}}};
  recording.tracks = {TrackInfo{TrackKind::microphone, std::nullopt, 60, 0}};
  store->save(recording);
  clock.advance(60);
  EXPECT_EQ(pipeline->process(recording.id, {}), recording);
  EXPECT_EQ(store->load(recording.id), recording);
  EXPECT_TRUE(engine->calls.empty());
}

TEST_F(RecordingPipelineTest, RefusesToOverwriteAnEditMadeWhileItWorked) {
  const Transcript recording = savedRecording(12, 0);
  engine->whileWorking = [&](const fs::path&) {
    Transcript edited = store->load(recording.id);
    edited.title = "Renamed meanwhile";
    store->save(edited);
  };
  EXPECT_EQ(configurationMessage([&] { pipeline->process(recording.id, {}); }),
            "The recording changed during transcription. Its latest content and audio were kept. Try processing it "
            "again.");
  EXPECT_EQ(store->load(recording.id).title, "Renamed meanwhile");
  EXPECT_TRUE(fs::exists(sessionFile(recording.id, "mic.wav")));
}

TEST_F(RecordingPipelineTest, RestoresFinishedTracksAfterAnInterruption) {
  pipeline->settings.processingCheckpointConfiguration = Bytes("model=base");
  const Transcript recording = savedRecording(12, 11);
  engine->segmentsByFileName["mic.wav"] = {spoken(0, 2, "first part")};
  engine->segmentsByFileName["system.wav"] = {spoken(3, 5, "second part")};
  engine->failsOn = {"system.wav"};
  EXPECT_THROW(pipeline->process(recording.id, {}), TessarynError);

  engine->failsOn.clear();
  engine->calls.clear();
  progress.clear();
  auto resumed = makePipeline();
  resumed->settings.processingCheckpointConfiguration = Bytes("model=base");
  const Transcript processed = resumed->process(recording.id, {});
  EXPECT_EQ(engine->calls, std::vector<std::string>{"system.wav"}) << "the microphone was finished";
  EXPECT_EQ(progress.at(0), "Transcribing microphone (12 s)");
  EXPECT_EQ(progress.at(1), "Restored transcription for microphone");
  EXPECT_EQ(processed.segments.size(), 2U);
  EXPECT_FALSE(fs::exists(store->sessionDirectory(recording.id) / "processing-progress"));
}

// A finished track is restored only for the run it was saved for: another engine, other options,
// other settings or other audio transcribe it again.
TEST_F(RecordingPipelineTest, RestoresNothingForAnotherEngineOptionsSettingsOrAudio) {
  const struct {
    const char* change;
    std::function<TranscriptionOptions(RecordingPipeline&, const Transcript&)> apply;
  } cases[] = {
      {"engine",
       [&](RecordingPipeline&, const Transcript&) {
         engine->engineName = "another";
         return TranscriptionOptions{};
       }},
      {"options", [](RecordingPipeline&,
                     const Transcript&) { return TranscriptionOptions{.language = "de", .vocabularyHints = {}}; }},
      {"settings",
       [](RecordingPipeline& resumed, const Transcript&) {
         resumed.settings.processingCheckpointConfiguration = Bytes("model=large");
         return TranscriptionOptions{};
       }},
      {"audio",
       [&](RecordingPipeline&, const Transcript& recording) {
         // Another recording of the same length: only the file's identity tells.
         std::string audio = readFixtureFile(sessionFile(recording.id, "mic.wav"));
         audio.back() = static_cast<char>(audio.back() ^ 1);
         fs::remove(sessionFile(recording.id, "mic.wav"));
         writeFixtureFile(sessionFile(recording.id, "mic.wav"), audio);
         return TranscriptionOptions{};
       }},
  };
  for (const auto& test : cases) {
    engine->engineName = "scripted";
    pipeline->settings.processingCheckpointConfiguration = Bytes("model=base");
    const Transcript recording = savedRecording(12, 11);
    engine->segmentsByFileName["mic.wav"] = {spoken(0, 2, "first part")};
    engine->segmentsByFileName["system.wav"] = {spoken(3, 5, "second part")};
    engine->failsOn = {"system.wav"};
    EXPECT_THROW(pipeline->process(recording.id, {}), TessarynError) << test.change;

    engine->failsOn.clear();
    engine->calls.clear();
    auto resumed = makePipeline();
    resumed->settings.processingCheckpointConfiguration = Bytes("model=base");
    const TranscriptionOptions options = test.apply(*resumed, recording);
    resumed->process(recording.id, options);
    EXPECT_EQ(engine->calls, (std::vector<std::string>{"mic.wav", "system.wav"})) << test.change;
  }
}

TEST_F(RecordingPipelineTest, HandsAPartialTranscriptionBackToAResumableEngine) {
  const Transcript recording = savedRecording(12, 0);
  const TranscriptionProgress partial{{spoken(0, 4, "so far")}, 5, false};
  const auto runWith = [&](testing::FakeEngineScript script) {
    const bool failing = script.failure.has_value();
    auto resumable = std::make_shared<testing::FakeResumableEngine>(std::move(script));
    RecordingPipeline resuming(store, resumable, {}, {}, false, TimeZone::utc(), [this] { return clock.now(); });
    resuming.settings.processingCheckpointConfiguration = Bytes("model=base");
    const bool finished = [&] {
      try {
        resuming.process(recording.id, {});
        return true;
      } catch (const TessarynError&) {
        return false;
      }
    }();
    EXPECT_EQ(finished, !failing);
    return resumable->calls().at(0);
  };
  testing::FakeEngineScript interrupted;
  interrupted.checkpoints = {partial};
  interrupted.failure = TessarynError::engineFailed("the machine went to sleep");
  EXPECT_EQ(runWith(interrupted).resumingFrom, std::nullopt);

  testing::FakeEngineScript resumed;
  resumed.segmentsByFileName["mic.wav"] = {spoken(0, 4, "so far"), spoken(6, 9, "and the rest")};
  const testing::FakeEngineCall call = runWith(resumed);
  EXPECT_EQ(call.form, testing::FakeEngineCall::Form::resumable);
  EXPECT_EQ(call.resumingFrom, partial);
  EXPECT_EQ(store->load(recording.id).segments.size(), 2U);
}

TEST_F(RecordingPipelineTest, TranscribesEveryTrackAgainWithoutCheckpoints) {
  const Transcript recording = savedRecording(12, 11);
  engine->failsOn = {"system.wav"};
  EXPECT_THROW(pipeline->process(recording.id, {}), TessarynError);
  engine->failsOn.clear();
  pipeline->process(recording.id, {});
  EXPECT_EQ(engine->calls, (std::vector<std::string>{"mic.wav", "system.wav", "mic.wav", "system.wav"}));
  EXPECT_FALSE(fs::exists(store->sessionDirectory(recording.id) / "processing-progress"));
}

TEST_F(RecordingPipelineTest, ExportsToEveryDestinationAndReportsTheOnesThatFailed) {
  const Transcript recording = savedRecording(12, 0);
  pipeline->process(recording.id, {});
  struct Refusing : Destination {
    std::string identifier() const override { return "archive"; }
    ExportRecord exportTranscript(const Transcript&, std::stop_token) override {
      throw TessarynError::destinationFailed("disk full");
    }
  };
  auto notes = pipeline->destinations().front();
  RecordingPipeline three(store, engine, {notes, std::make_shared<Refusing>(), notes}, {}, false, TimeZone::utc(),
                          [this] { return clock.now(); });
  try {
    three.exportTranscript(recording.id);
    FAIL() << "no error";
  } catch (const TessarynError& error) {
    EXPECT_EQ(error.kind(), TessarynError::Kind::destinationFailed);
    EXPECT_EQ(error.message(), "archive: Export failed: disk full");
  }
  EXPECT_EQ(store->load(recording.id).exports.size(), 2U);
}

TEST_F(RecordingPipelineTest, KeepsAudioTheRetentionRulesKeep) {
  struct Case {
    const char* name;
    RetentionConfig retention;
    bool storageOnly;
    bool unfinished;
    bool removed;
    CaptureDevice device = CaptureDevice::mac;
  };
  const std::vector<Case> cases{
      {"exported, removal on", {true, std::nullopt, std::nullopt}, false, false, true},
      {"a day limit keeps it", {true, 7, std::nullopt}, false, false, false},
      {"removal off", {false, std::nullopt, std::nullopt}, false, false, false},
      {"a recording without an end", {true, std::nullopt, std::nullopt}, false, true, false},
      {"an import without an end", {true, std::nullopt, std::nullopt}, false, true, true, CaptureDevice::imported},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Transcript recording = savedRecording(12, 0);
    if (test.unfinished) {
      recording.endedAt.reset();
      recording.device = test.device;
      store->save(recording);
    }
    auto configured = makePipeline(test.retention, test.storageOnly);
    configured->exportTranscript(recording.id);
    configured->finishAfterExport(recording.id);
    EXPECT_EQ(fs::exists(sessionFile(recording.id, "mic.wav")), !test.removed);
    EXPECT_EQ(store->load(recording.id).tracks[0].fileName.has_value(), !test.removed);
  }
}

TEST(ProcessingNoteTest, StampsInThePipelinesZone) {
  const Date instant = dateAt("2026-03-05T14:07:09Z");
  EXPECT_EQ(noteTimestamp(instant, TimeZone::utc()), "2026-03-05 14:07:09");
  EXPECT_EQ(noteTimestamp(instant, testing::present(TimeZone::named("Asia/Tokyo"))), "2026-03-05 23:07:09");
}

TEST(EngineTimingTest, AcceptsOnlyUsableTimes) {
  const auto word = [](double start, double end) { return WordTiming{"w", start, end}; };
  struct Case {
    const char* name;
    EngineSegment segment;
    bool valid;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases{
      {"ends 0.001 s late", spoken(0, 10.001, "x"), true},
      {"ends 0.0011 s late", spoken(0, 10.0011, "x"), false},
      {"negative start", spoken(-0.1, 1, "x"), false},
      {"start after end", spoken(2, 1, "x"), false},
      {"not a number", spoken(nan, 1, "x"), false},
      {"infinite", spoken(0, std::numeric_limits<double>::infinity(), "x"), false},
      {"word just before", EngineSegment{1, 2, "x", {}, std::vector{word(0.9995, 1.5)}}, true},
      {"word well before", EngineSegment{1, 2, "x", {}, std::vector{word(0.998, 1.5)}}, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(hasValidTiming({test.segment}, 10), test.valid);
  }
  EXPECT_TRUE(hasValidTiming({}, 0));
}

}  // namespace
}  // namespace tessaryn

namespace tessaryn {
namespace {

TEST(RetentionPolicyTest, CountsWholeDaysFromTheRecordingsStart) {
  const Date recorded = dateAt("2026-03-05T14:00:00Z");
  const RetentionConfig oneDay{true, 1, std::nullopt};
  EXPECT_FALSE(RetentionPolicy::isAudioExpired(oneDay, recorded, recorded + 86399));
  EXPECT_TRUE(RetentionPolicy::isAudioExpired(oneDay, recorded, recorded + 86400));
  EXPECT_TRUE(RetentionPolicy::isAudioExpired({true, 0, std::nullopt}, recorded, recorded));
  EXPECT_FALSE(RetentionPolicy::isAudioExpired({true, std::nullopt, std::nullopt}, recorded, recorded + 1e9));
  EXPECT_FALSE(RetentionPolicy::isOlder(1, recorded, Date::fromSecondsSince1970(std::nan(""))));

  EXPECT_TRUE(RetentionPolicy::shouldDeleteAudioAfterExport({true, std::nullopt, std::nullopt}, false, true));
  EXPECT_FALSE(RetentionPolicy::shouldDeleteAudioAfterExport({true, 7, std::nullopt}, true, true));
  EXPECT_FALSE(RetentionPolicy::shouldDeleteAudioAfterExport({true, std::nullopt, std::nullopt}, false, false));
  EXPECT_TRUE(RetentionPolicy::keepsAudioAfterExport({false, std::nullopt, std::nullopt}));
}

}  // namespace
}  // namespace tessaryn
