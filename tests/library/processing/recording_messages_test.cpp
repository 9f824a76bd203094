#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/disk/failing_disk.hpp"
#include "support/present.hpp"

#include "support/temporary_folder.hpp"
#include "support/wire_round_trip.hpp"
#include "tessaryn/library/processing/capture_journal.hpp"
#include "tessaryn/library/processing/recording_request.hpp"
#include "tessaryn/library/processing/recording_status.hpp"

namespace tessaryn {
namespace {

using testing::expectWireRoundTrip;
using testing::failsToDecode;
using Signal = MacRecordingTrack::Signal;

const Date start = Date::fromSecondsSince1970(1772719200);  // 2026-03-05T14:00:00Z
const Uuid sessionID = *Uuid::parse("6F1C2B9E-4A7D-4C1B-9E2A-3D5F7A9B1C2D");

std::string decodingError(std::string_view text) {
  try {
    TessarynJSON::decode<MacRecordingRequest>(text);
  } catch (const json::DecodingError& error) {
    return error.what();
  }
  return "(decoded)";
}

TEST(RecordingStatusTest, WorksOutTheSetupScreenOnceAndKeepsADecodedOne) {
  using Failure = MacRecordingFailure;
  const auto screenFor = [](std::optional<Failure> failure) {
    return MacRecordingStatus::observed(start, MacRecordingStatus::Phase::failed, true, false, std::nullopt,
                                        std::nullopt, std::nullopt, failure, std::nullopt)
        .setupScreen;
  };
  EXPECT_EQ(screenFor(Failure::captureStartFailed), SetupScreen::permissions);
  EXPECT_EQ(screenFor(Failure::noAudioSource), SetupScreen::recording);
  EXPECT_EQ(screenFor(Failure::exportFolderMissing), SetupScreen::export_);
  EXPECT_EQ(screenFor(Failure::storeUnavailable), std::nullopt);
  EXPECT_EQ(screenFor(std::nullopt), std::nullopt);

  const auto decoded = expectWireRoundTrip<MacRecordingStatus>(
      R"({"detectionEnabled":true,"detectionPending":false,"failure":"noAudioSource","observedAt":"2026-03-05T14:00:00.000Z","phase":"failed","session":{"id":"6F1C2B9E-4A7D-4C1B-9E2A-3D5F7A9B1C2D","observedAt":"2026-03-05T14:00:00.000Z","startedAt":"2026-03-05T14:00:00.000Z","tracks":[]}})");
  EXPECT_EQ(decoded.setupScreen, std::nullopt);
  EXPECT_TRUE(failsToDecode<MacRecordingStatus>(
      R"({"detectionEnabled":true,"detectionPending":false,"observedAt":"2026-03-05T14:00:00.000Z","phase":"Idle"})"));
  EXPECT_TRUE(failsToDecode<MacRecordingSession>(
      R"({"id":"6F1C2B9E-4A7D-4C1B-9E2A-3D5F7A9B1C2D","observedAt":"2026-03-05T14:00:00.000Z","startedAt":"2026-03-05T14:00:00.000Z"})"));
}

TEST(RecordingStatusTest, JudgesATracksSignalByTheAgeOfItsBuffers) {
  struct Case {
    const char* name;
    std::optional<double> bufferAge;
    std::optional<double> signalAge;
    double sinceStart;
    Signal signal;
  };
  const std::vector<Case> cases{
      {"no buffer at 9.999 s", std::nullopt, 0, 9.999, Signal::waitingForBuffers},
      {"no buffer at 10 s", std::nullopt, std::nullopt, 10, Signal::noBuffers},
      {"buffer 5 s old", 5, 1, 60, Signal::signalDetected},
      {"buffer 5.001 s old", 5.001, 1, 60, Signal::buffersStopped},
      {"signal 5 s old", 1, 5, 60, Signal::signalDetected},
      {"no signal", 1, std::nullopt, 60, Signal::quiet},
      {"a buffer from the future", -3, 9, 60, Signal::quiet},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const Date now = start + test.sinceStart;
    const auto at = [&](std::optional<double> age) { return age ? std::optional(now - *age) : std::nullopt; };
    EXPECT_EQ(
        MacRecordingTrack::observed(TrackKind::microphone, start, at(test.bufferAge), at(test.signalAge), now).signal,
        test.signal);
  }
}

TEST(RecordingStatusTest, ShowsAJobByItsStatusAndItsFailureApart) {
  ProcessingJob job = ProcessingJob::make(sessionID, "Sync", processing_status::Queued{});
  job.failure = ProcessingFailure{Uuid::random(), ProcessingFailure::Code::exportFailed};
  MacProcessingJobStatus status = MacProcessingJobStatus::of(job);
  EXPECT_EQ(status.state, MacProcessingJobStatus::State::queued);
  EXPECT_EQ(status.setupScreen, SetupScreen::export_);
  job.failure->code = ProcessingFailure::Code::finalizationFailed;
  job.status = processing_status::Done{""};
  status = MacProcessingJobStatus::of(job);
  EXPECT_EQ(status.state, MacProcessingJobStatus::State::exported);
  EXPECT_EQ(status.setupScreen, std::nullopt);
  job.status = processing_status::Done{};
  EXPECT_EQ(MacProcessingJobStatus::of(job).state, MacProcessingJobStatus::State::savedLocally);
}

TEST(RecordingRequestTest, ReadsExactlyOneCase) {
  EXPECT_TRUE(std::holds_alternative<recording_request::RecordingStatus>(
      TessarynJSON::decode<MacRecordingRequest>(R"({"recordingStatus":{"x":1},"extra":1})")));
  const auto listing = std::get<recording_request::ListJobs>(
      TessarynJSON::decode<MacRecordingRequest>(R"({"listJobs":{"id":null,"limit":5}})"));
  EXPECT_EQ(listing.id, std::nullopt);
  EXPECT_EQ(listing.limit, 5);
  for (const std::string_view text : {R"({})", R"({"recordingStatus":{},"listJobs":{"limit":1}})"}) {
    EXPECT_EQ(decodingError(text), "MacRecordingRequest: Invalid number of keys found, expected one.");
  }
  EXPECT_EQ(decodingError(R"({"beginAction":{"id":"6F1C2B9E-4A7D-4C1B-9E2A-3D5F7A9B1C2D","action":{}}})"),
            "beginAction.action: MacRecordingAction: Invalid number of keys found, expected one.");
  EXPECT_TRUE(failsToDecode<MacRecordingRequest>(R"({"recordingStatus":true})"));
  EXPECT_TRUE(failsToDecode<MacRecordingRequest>(R"({"listJobs":{}})"));

  const auto absent = expectWireRoundTrip<MacRecordingAction>(R"({"checkAudio":{}})");
  const auto empty = expectWireRoundTrip<MacRecordingAction>(R"({"checkAudio":{"tracks":[]}})");
  EXPECT_NE(absent, empty);
  expectWireRoundTrip<MacRecordingRequest>(R"({"recordingStatus":{}})");
  expectWireRoundTrip<MacRecordingActionStatus>(R"({"id":"6F1C2B9E-4A7D-4C1B-9E2A-3D5F7A9B1C2D","state":"busy"})");
  EXPECT_TRUE(failsToDecode<MacRecordingActionStatus>(
      R"({"audio":[{"kind":"microphone","result":"silent"}],"id":"6F1C2B9E-4A7D-4C1B-9E2A-3D5F7A9B1C2D","state":"failed"})"));
}

MacRecordingSession sessionAt(double seconds, std::vector<MacRecordingTrack> tracks) {
  return MacRecordingSession{sessionID, start, start + seconds, std::move(tracks)};
}

MacRecordingTrack track(Signal signal, std::optional<double> bufferAt, std::optional<double> signalAt,
                        TrackKind kind = TrackKind::microphone) {
  const auto at = [](std::optional<double> seconds) {
    return seconds ? std::optional(start + *seconds) : std::nullopt;
  };
  return MacRecordingTrack{kind, signal, at(bufferAt), at(signalAt)};
}

TEST(CaptureAttemptTest, RefreshesItsSessionWhenATrackStartsOrAfterThirtySeconds) {
  MacCaptureAttempt attempt = MacCaptureAttempt::requested(start, {TrackKind::microphone}, std::nullopt);
  EXPECT_FALSE(attempt.updateSession(sessionAt(5, {})));
  attempt.markRecording(sessionAt(0, {track(Signal::quiet, 0, 0)}));
  struct Case {
    const char* name;
    MacRecordingSession reported;
    bool replaced;
  };
  const std::vector<Case> cases{
      {"later dates at 20 s", sessionAt(20, {track(Signal::quiet, 19, 19)}), false},
      {"later dates at 30 s", sessionAt(30, {track(Signal::quiet, 29, 29)}), true},
      {"only the signal changed at 10 s", sessionAt(10, {track(Signal::signalDetected, 0, 0)}), false},
      {"equal tracks at 45 s", sessionAt(45, {track(Signal::quiet, 0, 0)}), false},
      {"a new track with a signal",
       sessionAt(1, {track(Signal::quiet, 0, 0), track(Signal::quiet, std::nullopt, 1, TrackKind::systemAudio)}), true},
      {"an earlier report", sessionAt(-5, {track(Signal::signalDetected, 0, 0)}), false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    MacCaptureAttempt copy = attempt;
    EXPECT_EQ(copy.updateSession(test.reported), test.replaced);
    EXPECT_EQ(testing::present(copy.session).observedAt, test.replaced ? test.reported.observedAt : start);
  }
  MacCaptureAttempt first = MacCaptureAttempt::requested(start, {}, std::nullopt);
  first.markRecording(sessionAt(0, {track(Signal::waitingForBuffers, std::nullopt, std::nullopt)}));
  EXPECT_TRUE(first.updateSession(sessionAt(5, {track(Signal::quiet, 4, std::nullopt)})));
}

TEST(CaptureJournalTest, KeepsTheLastAttemptAcrossARestart) {
  testing::TemporaryFolder folder{"journal"};
  EXPECT_FALSE(MacCaptureJournal::load(folder.path()).lastCaptureAttempt);
  MacCaptureJournal{}.save(folder / "fresh");
  EXPECT_EQ(testing::readFixtureFile(folder / "fresh" / "last-capture.json"), "{}");

  MacCaptureJournal journal;
  journal.lastCaptureAttempt =
      MacCaptureAttempt::requested(start, {TrackKind::microphone, TrackKind::systemAudio}, std::nullopt);
  journal.lastCaptureAttempt->markStopping(std::nullopt);
  journal.save(folder.path());
  MacCaptureJournal loaded = MacCaptureJournal::load(folder.path());
  EXPECT_EQ(testing::present(loaded.lastCaptureAttempt).requestedTracks,
            testing::present(journal.lastCaptureAttempt).requestedTracks);
  EXPECT_TRUE(loaded.markInterrupted());
  EXPECT_EQ(testing::present(loaded.lastCaptureAttempt).phase, MacCaptureAttempt::Phase::interrupted);
  EXPECT_FALSE(loaded.markInterrupted());

  testing::present(loaded.lastCaptureAttempt).finish(start + 9, MacRecordingFailure::captureStopFailed);
  EXPECT_EQ(testing::present(loaded.lastCaptureAttempt).phase, MacCaptureAttempt::Phase::failed);
  EXPECT_FALSE(loaded.markInterrupted());

  testing::writeFixtureFile(
      folder / "last-capture.json",
      R"({"lastCaptureAttempt":{"phase":"paused","requestedAt":"2026-03-05T14:00:00Z","requestedTracks":[]}})");
  EXPECT_THROW(MacCaptureJournal::load(folder.path()), json::DecodingError);
}

// A journal that cannot be looked for is not taken for none, which the next save would replace.
TEST(CaptureJournalTest, AJournalThatCannotBeLookedForIsAnErrorAndIsKept) {
  testing::TemporaryFolder folder{"journal"};
  MacCaptureJournal journal;
  journal.lastCaptureAttempt = MacCaptureAttempt::requested(start, {TrackKind::microphone}, std::nullopt);
  journal.save(folder.path());
  const std::string saved = testing::readFixtureFile(folder / "last-capture.json");
  {
    testing::FailingDisk disk(folder.path());
    disk.makeUnreadable(folder / "last-capture.json", EIO);
    EXPECT_THROW(MacCaptureJournal::load(folder.path()), std::filesystem::filesystem_error);
  }
  EXPECT_EQ(testing::readFixtureFile(folder / "last-capture.json"), saved);
  EXPECT_TRUE(MacCaptureJournal::load(folder.path()).lastCaptureAttempt);
}

}  // namespace
}  // namespace tessaryn
