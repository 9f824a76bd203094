#include <gtest/gtest.h>

#include "support/present.hpp"

#include "recording_fixture.hpp"
#include "support/library/speakers/fake_diarizer.hpp"

namespace tessaryn {
namespace {

using testing::spoken;

/// A diarizer that takes speaker counts and answers one outcome per track file.
class CountingDiarizer final : public SpeakerDiarizer {
 public:
  DiarizationOutcome diarize(const std::filesystem::path& audio, const ProgressHandler& progress,
                             std::stop_token stop) override {
    return diarize(audio, std::nullopt, progress, stop);
  }
  DiarizationOutcome diarize(const std::filesystem::path& audio, std::optional<std::int64_t> count,
                             const ProgressHandler&, std::stop_token stop) override {
    throwIfCancelled(stop);
    calls.emplace_back(audio.filename().string(), count);
    return outcomes[audio.filename().string()];
  }
  std::map<std::string, DiarizationOutcome> outcomes;
  std::vector<std::pair<std::string, std::optional<std::int64_t>>> calls;
};

DiarizationOutcome twoVoices() {
  return DiarizationOutcome{{{0, 5, "A"}, {5, 12, "B"}}, {{"A", {3, 4}}, {"B", {0, 0}}}, {}};
}

class SpeakerStageTest : public testing::RecordingFixture {
 protected:
  SpeakerStageTest() {
    pipeline->settings.speakerDiarizer = diarizer;
    engine->segmentsByFileName["mic.wav"] = {spoken(9.5, 11.5, "my own words here")};
    engine->segmentsByFileName["system.wav"] = {spoken(1, 3, "first voice talking"), spoken(6, 9, "second voice now")};
  }

  Transcript processWith(const SpeakerAttributionOptions& attribution, double microphone = 12, double system = 11) {
    Transcript recording = savedRecording(microphone, system);
    recording.speakerAttribution = attribution;
    store->save(recording);
    return pipeline->process(recording.id, {});
  }

  static std::vector<Speaker> speakersOf(const Transcript& transcript) {
    std::vector<Speaker> speakers;
    speakers.reserve(transcript.segments.size());
    for (const Segment& segment : transcript.segments) speakers.push_back(segment.speaker);
    return speakers;
  }

  static bool hasNote(const Transcript& transcript, std::string_view text) {
    return std::ranges::any_of(testing::present(transcript.processingNotes),
                               [&](const std::string& note) { return note.find(text) != std::string::npos; });
  }

  std::shared_ptr<CountingDiarizer> diarizer = std::make_shared<CountingDiarizer>();
};

TEST_F(SpeakerStageTest, KeepsThemWhenTheOtherSideIsOneVoice) {
  diarizer->outcomes["system.wav"] = DiarizationOutcome{{{0, 11, "A"}}, {}, {}};
  const Transcript processed = processWith({});
  EXPECT_EQ(speakersOf(processed), (std::vector<Speaker>{speaker::Them{}, speaker::Them{}, speaker::Me{}}));
  EXPECT_EQ(processed.segments[2].sourceTrack, std::nullopt);
  EXPECT_TRUE(hasNote(processed, " system audio: Diarization found one speaker; keeping Them"));
  EXPECT_EQ(diarizer->calls, (std::vector<std::pair<std::string, std::optional<std::int64_t>>>{{"system.wav", {}}}));

  diarizer->calls.clear();
  const Transcript counted = processWith({std::nullopt, 1, false});
  EXPECT_EQ(counted.segments[0].speaker, Speaker(speaker::Anonymous{"1"}));
  EXPECT_TRUE(hasNote(counted, " system audio: Diarization: 1 speaker, 1 turns, threshold 0.6, 11 s of audio"));
  EXPECT_EQ(diarizer->calls.at(0).second, 1);
}

TEST_F(SpeakerStageTest, NumbersVoicesAcrossTracksAndStoresUnitVectors) {
  diarizer->outcomes["system.wav"] = twoVoices();
  diarizer->outcomes["mic.wav"] = DiarizationOutcome{{{0, 12, "X"}}, {}, {}};
  const Transcript split = processWith({std::nullopt, std::nullopt, true});
  EXPECT_EQ(speakersOf(split),
            (std::vector<Speaker>{speaker::Anonymous{"1"}, speaker::Anonymous{"2"}, speaker::Anonymous{"3"}}));
  for (const Segment& segment : split.segments) EXPECT_TRUE(segment.sourceTrack);
  ASSERT_TRUE(split.speakerEmbeddings);
  EXPECT_EQ(testing::present(split.speakerEmbeddings).at("1"), (std::vector<float>{0.6F, 0.8F}));
  EXPECT_FALSE(testing::present(split.speakerEmbeddings).contains("2")) << "a zero vector is no voice";
  EXPECT_FALSE(hasNote(split, "Echo suppression:")) << "a split microphone is judged before separation";
}

TEST_F(SpeakerStageTest, MarksTheTrackOfASeparatedMicrophone) {
  // The system-audio track is listed but too short to transcribe, so the microphone is separated;
  // without their track its voices would be looked for on the empty system audio.
  diarizer->outcomes["mic.wav"] = twoVoices();
  engine->segmentsByFileName["mic.wav"] = engine->segmentsByFileName["system.wav"];
  const Transcript processed = processWith({}, 12, 0.3);
  ASSERT_EQ(processed.segments.size(), 2U);
  for (const Segment& segment : processed.segments) EXPECT_EQ(segment.sourceTrack, TrackKind::microphone);
  EXPECT_TRUE(hasNote(processed,
                      "Echo suppression: dropped 0 by time overlap, 0 short fragments, 0 by matching text, "
                      "trimmed 0"));
}

TEST_F(SpeakerStageTest, SkipsShortTracksUnlessReprocessing) {
  diarizer->outcomes["system.wav"] = twoVoices();
  const Transcript processed = processWith({}, 12, 9.99);
  EXPECT_TRUE(hasNote(processed, "system audio: Diarization skipped: the system audio track is under 10 s"));
  EXPECT_TRUE(diarizer->calls.empty());

  Transcript again = store->load(processed.id);
  again.speakerReprocessingRequested = true;
  store->save(again);
  try {
    pipeline->process(again.id, {});
    FAIL() << "no error";
  } catch (const TessarynError& error) {
    EXPECT_EQ(error.message(),
              "The system audio track needs at least 10 seconds for speaker separation. The previous transcript was "
              "kept.");
  }
  EXPECT_EQ(store->load(again.id), again);
}

TEST_F(SpeakerStageTest, RestoresASeparationFromItsCheckpoint) {
  pipeline->settings.processingCheckpointConfiguration = Bytes("c");
  diarizer->outcomes["system.wav"] = twoVoices();
  const Transcript recording = savedRecording(12, 11);
  // The first run separates speakers, then fails in a step after them.
  pipeline->settings.capturePassageFingerprints = true;
  EXPECT_THROW(pipeline->process(recording.id, {}), TessarynError);
  EXPECT_EQ(diarizer->calls.size(), 1U);

  pipeline->settings.capturePassageFingerprints = false;
  progress.clear();
  const Transcript processed = pipeline->process(recording.id, {});
  EXPECT_EQ(diarizer->calls.size(), 1U);
  EXPECT_NE(std::ranges::find(progress, "Restored speaker separation"), progress.end());
  EXPECT_EQ(processed.segments.size(), 3U);
}

}  // namespace
}  // namespace tessaryn
