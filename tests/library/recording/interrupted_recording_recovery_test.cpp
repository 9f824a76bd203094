#include "tessaryn/library/recording/interrupted_recording_recovery.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>

#include "recording_fixture.hpp"
#include "support/disk/failing_disk.hpp"
#include "tessaryn/library/store/capture_owner.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;
using testing::speechAudio;
using testing::spoken;
using testing::writeFixtureFile;

/// A source that writes what a capture has written when the recorder dies: a header that still
/// declares no audio, then the samples.
class UnfinishedSource : public AudioTrackSource {
 public:
  UnfinishedSource(TrackKind kind, double seconds) : kind_(kind), seconds_(seconds) {}
  TrackKind kind() const override { return kind_; }
  void start(const fs::path& file, std::stop_token) override { writeFixtureFile(file, speechAudio(seconds_, false)); }
  TrackResult stop(std::stop_token) override { return {}; }

 private:
  TrackKind kind_;
  double seconds_;
};

class InterruptedRecordingRecoveryTest : public testing::RecordingFixture {
 protected:
  ProcessingQueuePersistence queue = ProcessingQueuePersistence::inDirectory(store->root());

  Transcript interrupted(CaptureDevice device = CaptureDevice::mac) {
    Transcript transcript = savedRecording(0, 0);
    transcript.endedAt.reset();
    transcript.device = device;
    store->save(transcript);
    return transcript;
  }

  std::vector<Uuid> pending() const {
    const std::scoped_lock lock(ProcessingQueuePersistence::fileLock());
    return queue.pendingIDs();
  }
};

TEST_F(InterruptedRecordingRecoveryTest, RebuildsTheTracksThatWereSaved) {
  Transcript transcript = interrupted();
  transcript.tracks = {TrackInfo{TrackKind::systemAudio, std::nullopt, 0, 2.5}};
  store->save(transcript);
  writeFixtureFile(sessionFile(transcript.id, "mic.wav"), speechAudio(3, false));
  writeFixtureFile(sessionFile(transcript.id, "system.wav"), speechAudio(4));

  EXPECT_EQ(InterruptedRecordingRecovery::recover(*store, queue, CaptureDevice::mac), std::vector{transcript.id});
  const Transcript recovered = store->load(transcript.id);
  EXPECT_EQ(recovered.tracks, (std::vector<TrackInfo>{{TrackKind::microphone, "mic.wav", 3, 0},
                                                      {TrackKind::systemAudio, "system.wav", 4, 2.5}}));
  EXPECT_EQ(recovered.endedAt, transcript.startedAt + 6.5);
  EXPECT_EQ(recovered.processingNotes,
            std::vector<std::string>{std::string(InterruptedRecordingRecovery::recoveryNote)});
  EXPECT_EQ(pending(), std::vector{transcript.id});

  EXPECT_TRUE(InterruptedRecordingRecovery::recover(*store, queue, CaptureDevice::mac).empty()) << "it has an end now";
  EXPECT_EQ(pending(), std::vector{transcript.id});
}

TEST_F(InterruptedRecordingRecoveryTest, LeavesAloneWhatIsNotAnInterruptedRecordingOfThisDevice) {
  const Transcript finished = savedRecording(5, 0);
  const Transcript phone = interrupted(CaptureDevice::ios);
  writeFixtureFile(sessionFile(phone.id, "system.wav"), speechAudio(2));
  const Transcript live = interrupted();
  writeFixtureFile(sessionFile(live.id, "mic.wav"), speechAudio(2));
  writeCaptureOwner(store->sessionDirectory(live.id));
  const Transcript silent = interrupted();
  writeFixtureFile(sessionFile(silent.id, "mic.wav"), speechAudio(0));
  writeFixtureFile(sessionFile(silent.id, "system.wav"), "RIFF");  // Killed before the header was written.
  const Transcript outside = interrupted();
  writeFixtureFile(sessionFile(outside.id, "mic.wav"), speechAudio(2));

  EXPECT_TRUE(InterruptedRecordingRecovery::recover(*store, queue, CaptureDevice::mac,
                                                    std::set{finished.id, live.id, silent.id, phone.id})
                  .empty());
  EXPECT_TRUE(InterruptedRecordingRecovery::recover(*store, queue, CaptureDevice::ios).empty())
      << "a phone records no system audio";
  EXPECT_EQ(store->load(silent.id), silent);
  EXPECT_EQ(store->load(live.id), live);
  EXPECT_TRUE(pending().empty());
}

TEST_F(InterruptedRecordingRecoveryTest, RefusesRedirectedAudio) {
  const Transcript transcript = interrupted();
  writeFixtureFile(folder / "elsewhere.wav", speechAudio(2));
  fs::create_symlink(folder / "elsewhere.wav", sessionFile(transcript.id, "mic.wav"));
  try {
    InterruptedRecordingRecovery::recover(*store, queue, CaptureDevice::mac);
    FAIL() << "no error";
  } catch (const TessarynError& error) {
    EXPECT_EQ(error.message(), "Recovery does not follow redirected audio files.");
  }
  EXPECT_EQ(store->load(transcript.id), transcript);
}

TEST_F(InterruptedRecordingRecoveryTest, ATrackThatIsNoAudioLeavesOnlyItsOwnRecordingInterrupted) {
  const Transcript one = interrupted();
  const Transcript other = interrupted();
  // Whichever comes first in the library gets the damaged header, so that the other comes after it.
  const Uuid damaged = store->list().front().id;
  const Uuid sound = damaged == one.id ? other.id : one.id;
  writeFixtureFile(sessionFile(damaged, "mic.wav"), "RIFX" + speechAudio(2).substr(4));
  writeFixtureFile(sessionFile(sound, "mic.wav"), speechAudio(2, false));

  try {
    InterruptedRecordingRecovery::recover(*store, queue, CaptureDevice::mac);
    FAIL() << "no error";
  } catch (const TessarynError& error) {
    EXPECT_EQ(error.message(), "Not a RIFF/WAVE file: mic.wav");
  }
  EXPECT_FALSE(store->load(damaged).endedAt.has_value());
  EXPECT_TRUE(store->load(sound).endedAt.has_value());
  EXPECT_EQ(pending(), std::vector{sound});
}

// A track that cannot be looked for stops the recovery: the recording is not ended without it.
TEST_F(InterruptedRecordingRecoveryTest, ATrackThatCannotBeLookedForLeavesTheRecordingInterrupted) {
  const Transcript transcript = interrupted();
  writeFixtureFile(sessionFile(transcript.id, "mic.wav"), speechAudio(3, false));
  writeFixtureFile(sessionFile(transcript.id, "system.wav"), speechAudio(4));
  {
    testing::FailingDisk disk(folder.path());
    disk.makeUnreadable(sessionFile(transcript.id, "mic.wav"), EIO);
    EXPECT_THROW(InterruptedRecordingRecovery::recover(*store, queue, CaptureDevice::mac), fs::filesystem_error);
  }
  EXPECT_EQ(store->load(transcript.id), transcript);
  EXPECT_TRUE(pending().empty());
  EXPECT_EQ(InterruptedRecordingRecovery::recover(*store, queue, CaptureDevice::mac), std::vector{transcript.id});
  EXPECT_EQ(store->load(transcript.id).tracks.size(), 2U);
}

TEST_F(InterruptedRecordingRecoveryTest, TranscribesEverythingAKilledCaptureWrote) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    auto own = makePipeline();
    std::vector<std::shared_ptr<AudioTrackSource>> sources{
        std::make_shared<UnfinishedSource>(TrackKind::microphone, 14),
        std::make_shared<UnfinishedSource>(TrackKind::systemAudio, 13)};
    own->start("Killed mid-call", CaptureDevice::mac, sources, {});
    const char byte = 1;
    (void)::write(ready[1], &byte, 1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);

  const std::vector<Uuid> recovered = InterruptedRecordingRecovery::recover(*store, queue, CaptureDevice::mac);
  ASSERT_EQ(recovered.size(), 1U);
  engine->segmentsByFileName["mic.wav"] = {spoken(1, 5, "the budget is approved")};
  engine->segmentsByFileName["system.wav"] = {spoken(6, 12.9, "great news for hiring")};
  const Transcript processed = pipeline->process(recovered[0], {});
  EXPECT_EQ(engine->calls, (std::vector<std::string>{"mic.wav", "system.wav"}));
  EXPECT_DOUBLE_EQ(processed.tracks[0].duration, 14);
  EXPECT_DOUBLE_EQ(processed.tracks[1].duration, 13);
  EXPECT_EQ(processed.segments.size(), 2U);
  EXPECT_FALSE(fs::exists(store->sessionDirectory(processed.id) / captureOwnerFileName));
}

TEST_F(InterruptedRecordingRecoveryTest, ResumesARunKilledBetweenTracksWithoutTranscribingAgain) {
  pipeline->settings.processingCheckpointConfiguration = Bytes("model=base");
  engine->segmentsByFileName["mic.wav"] = {spoken(1, 5, "the budget is approved")};
  engine->segmentsByFileName["system.wav"] = {spoken(6, 10, "great news for hiring")};
  const Transcript unbroken = pipeline->process(savedRecording(12, 11).id, {});

  const Transcript recording = savedRecording(12, 11);
  const pid_t child = ::fork();
  if (child == 0) {
    engine->whileWorking = [](const fs::path& file) {
      if (file.filename() == "system.wav") ::raise(SIGKILL);
    };
    pipeline->process(recording.id, {});
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));

  engine->calls.clear();
  const Transcript resumed = pipeline->process(recording.id, {});
  EXPECT_EQ(engine->calls, std::vector<std::string>{"system.wav"}) << "the finished microphone track is restored";
  EXPECT_EQ(resumed.segments, unbroken.segments);
}

}  // namespace
}  // namespace tessaryn
