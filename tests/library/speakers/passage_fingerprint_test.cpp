#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "speakers_fixture.hpp"
#include "support/library/memory_transcript_store.hpp"
#include "support/library/speakers/scripted_sample_extractor.hpp"
#include "support/present.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/speakers/fingerprints/passage_fingerprint_collector.hpp"
#include "tessaryn/library/speakers/fingerprints/passage_fingerprints.hpp"

namespace tessaryn {
namespace {

using testing::anonymous;
using testing::axis;
using testing::passage;
using testing::them;
using Quality = PassageFingerprint::Window::Quality;

class FingerprintCollection : public ::testing::Test {
 protected:
  Transcript withAudio(std::vector<Segment> passages,
                       std::vector<TrackInfo> tracks = {testing::microphoneTrack(), testing::systemTrack()}) {
    Transcript transcript = testing::recording(std::move(passages), std::move(tracks));
    testing::writeTrackFiles(store.sessionDirectory(transcript.id));
    return transcript;
  }

  PassageFingerprintCollection collect(const Transcript& transcript,
                                       const std::optional<PassageFingerprintCollection>& previous = std::nullopt,
                                       const std::optional<std::filesystem::path>& microphone = std::nullopt) {
    return PassageFingerprintCollector::collect(transcript, store, extractor, microphone, collectedAt, progress,
                                                previous, checkpoint, stop.get_token());
  }

  std::function<SpeakerSampleAnalysis(const testing::SampleCall&)> script = [](const testing::SampleCall& call) {
    return testing::cleanAnalysis(axis({0}), call.end - call.start);
  };
  testing::TemporaryFolder root;
  testing::MemoryTranscriptStore store{root.path()};
  testing::ScriptedSampleExtractor extractor{[this](const testing::SampleCall& call) { return script(call); }};
  Date collectedAt = testing::recordingStart() + 700;
  ProgressHandler progress;
  PassageFingerprintCollector::Checkpoint checkpoint;
  std::stop_source stop;
};

TEST_F(FingerprintCollection, CutsPassagesIntoWindowsOfEightSeconds) {
  const auto transcript =
      withAudio({passage(them, 10, 18.5), passage(them, 30, 38)}, {testing::systemTrack("system.wav", 2)});
  const auto collection = collect(transcript);
  EXPECT_EQ(collection.model, PassageFingerprintCollection::currentModel);
  EXPECT_EQ(collection.collectedAt, collectedAt);
  ASSERT_EQ(collection.passages.size(), 2U);
  const auto& first = collection.passages[0];
  EXPECT_EQ(first.track, TrackKind::systemAudio);
  EXPECT_EQ(first.trackOffset, 2);
  ASSERT_EQ(first.windows.size(), 2U);
  EXPECT_EQ(first.windows[0].quality, Quality::clean);
  EXPECT_EQ(first.windows[1].start, 18);
  EXPECT_EQ(first.windows[1].quality, Quality::insufficientSpeech);  // 0.5 s, not analysed
  EXPECT_EQ(collection.passages[1].windows.size(), 1U);
  // Track file times: transcript times less the offset.
  EXPECT_EQ(extractor.calls[0], (testing::SampleCall{store.sessionDirectory(transcript.id) / "system.wav", 8, 16}));
  EXPECT_EQ(extractor.calls.size(), 2U);
  EXPECT_TRUE(isComplete(collection, transcript));
}

TEST_F(FingerprintCollection, StopsCuttingWhereEightSecondsNoLongerMoveTheClock) {
  // Near 1e17 s adjacent doubles lie 16 s apart, so start + 8 is start again.
  constexpr double far = 1e17;
  const auto transcript = withAudio({passage(them, far, far + 64)});
  const auto collection = collect(transcript);
  ASSERT_EQ(collection.passages.size(), 1U);
  ASSERT_EQ(collection.passages[0].windows.size(), 1U);
  EXPECT_EQ(collection.passages[0].windows[0].quality, Quality::insufficientSpeech);
  EXPECT_TRUE(extractor.calls.empty());
}

TEST_F(FingerprintCollection, JudgesEachWindow) {
  std::vector<SpeakerSampleAnalysis> answers{
      {axis({0}), 5, 0.2, 1, 0},   // overlap heard
      {axis({0}), 5, 0, 2, 0},     // two voices
      {axis({0}), 1.5, 0, 1, 0},   // just enough speech
      {axis({}, 4), 5, 0, 1, 0},   // a vector that cannot be normalised
      {std::nullopt, 5, 0, 1, 0},  // no vector
  };
  script = [&](const testing::SampleCall& call) { return answers[static_cast<std::size_t>(call.start / 10)]; };
  const auto transcript = withAudio({passage(them, 0, 5), passage(them, 10, 15), passage(them, 20, 25),
                                     passage(them, 30, 35), passage(them, 40, 45)});
  const auto collection = collect(transcript);
  const std::vector<Quality> expected{Quality::overlap, Quality::multipleVoices, Quality::clean,
                                      Quality::insufficientSpeech, Quality::insufficientSpeech};
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(collection.passages[i].windows[0].quality, expected[i]) << i;
  const auto& clean = collection.passages[2].windows[0];
  EXPECT_EQ(clean.speechSeconds, 1.5);
  EXPECT_TRUE(clean.vector);
  EXPECT_FALSE(collection.passages[0].windows[0].vector);
}

TEST_F(FingerprintCollection, MarksOverlapsOfTheSameTrackWithoutListening) {
  const auto transcript =
      withAudio({passage(them, 0, 5), passage(them, 4, 5.5), passage(testing::me, 1, 4), passage(them, 10, 11.4)});
  const auto collection = collect(transcript);
  EXPECT_EQ(collection.passages[0].windows[0].quality, Quality::overlap);
  EXPECT_EQ(collection.passages[1].windows[0].quality, Quality::overlap);  // even though it is short
  EXPECT_EQ(collection.passages[2].windows[0].quality, Quality::clean);    // the other track does not count
  EXPECT_EQ(collection.passages[3].windows[0].quality, Quality::insufficientSpeech);
  EXPECT_EQ(extractor.calls.size(), 1U);
}

TEST_F(FingerprintCollection, MarksPassagesWithoutUsableAudioUnavailable) {
  auto transcript = withAudio({passage(them, 5, 5), passage(testing::me, 0.9, 4), passage(them, 10, 14)},
                              {testing::microphoneTrack("mic.wav", 1), testing::systemTrack(std::nullopt)});
  const auto collection = collect(transcript);
  for (const auto& fingerprint : collection.passages) {
    ASSERT_EQ(fingerprint.windows.size(), 1U);
    EXPECT_EQ(fingerprint.windows[0].quality, Quality::unavailable);
    EXPECT_EQ(fingerprint.windows[0].start, fingerprint.segment.start);
  }
  EXPECT_EQ(collection.passages[1].trackOffset, 1);
  EXPECT_TRUE(extractor.calls.empty());
  EXPECT_FALSE(isComplete(collection, transcript));
}

TEST_F(FingerprintCollection, ReadsTheReplacementMicrophoneFile) {
  const auto transcript = withAudio({passage(testing::me, 0, 4), passage(them, 10, 14)});
  const auto replacement = root / "mic-aec.wav";
  testing::writeFixtureFile(replacement, "audio");
  collect(transcript, std::nullopt, replacement);
  ASSERT_EQ(extractor.calls.size(), 2U);
  EXPECT_EQ(extractor.calls[0].audio, replacement);
  EXPECT_EQ(extractor.calls[1].audio.filename(), "system.wav");
}

TEST_F(FingerprintCollection, FailsWhenTheAudioIsGone) {
  auto transcript = withAudio({passage(them, 0, 4)});
  std::filesystem::remove(store.sessionDirectory(transcript.id) / "system.wav");
  try {
    collect(transcript);
    FAIL();
  } catch (const TessarynError& error) {
    EXPECT_EQ(error.message(), "Audio disappeared before passage fingerprints were saved.");
  }
  // A stored name that is not a plain name is never joined to the folder.
  transcript.tracks[1].fileName = "../system.wav";
  testing::writeFixtureFile(root / "system.wav", "audio");
  EXPECT_THROW(collect(transcript), TessarynError);
}

TEST_F(FingerprintCollection, ReusesPassagesThatStillMatch) {
  const auto transcript = withAudio(
      {passage(anonymous("1"), 0, 4, "kept"), passage(them, 10, 14, "edited"), passage(them, 20, 24, "unavailable")});
  auto previous = collect(transcript);
  previous.passages[2].windows = {{20, 24, Quality::unavailable, std::nullopt, std::nullopt}};
  Transcript changed = transcript;
  changed.segments[0].speaker = anonymous("7");  // a new speaker on the same track keeps its fingerprint
  changed.segments[1].text = "edited again";
  extractor.calls.clear();
  int checkpoints = 0;
  checkpoint = [&](const PassageFingerprintCollection& partial) {
    ++checkpoints;
    EXPECT_TRUE(std::ranges::is_sorted(partial.passages, {}, &PassageFingerprint::segmentIndex));
  };
  const auto collection = collect(changed, previous);
  EXPECT_EQ(collection.passages[0], previous.passages[0]);
  EXPECT_EQ(extractor.calls.size(), 2U);
  EXPECT_EQ(checkpoints, 2);
  // Another model's collection reuses nothing.
  previous.model = "older-model";
  extractor.calls.clear();
  collect(changed, previous);
  EXPECT_EQ(extractor.calls.size(), 3U);
}

TEST_F(FingerprintCollection, ReportsProgressEveryTwentyFivePassages) {
  std::vector<Segment> passages;
  passages.reserve(60);
  for (int i = 0; i < 60; ++i) passages.push_back(passage(them, i * 10.0, i * 10.0 + 4));
  const auto transcript = withAudio(std::move(passages));
  std::vector<std::string> lines;
  progress = [&](const std::string& line) { lines.push_back(line); };
  collect(transcript);
  EXPECT_EQ(lines, (std::vector<std::string>{"Fingerprinting voices: 1 of 60 passages",
                                             "Fingerprinting voices: 26 of 60 passages",
                                             "Fingerprinting voices: 51 of 60 passages"}));
}

// A checkpoint after every passage would hand over n²/2 passages in all (80,000 here); spaced,
// they stay proportional to the collection, and the last one still holds all of it.
TEST_F(FingerprintCollection, SpacesCheckpointsSoTheirCostStaysProportionalToTheCollection) {
  constexpr std::size_t count = 400;
  std::vector<Segment> passages;
  passages.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double start = static_cast<double>(i) * 10;
    passages.push_back(passage(them, start, start + 4));
  }
  const auto transcript = withAudio(std::move(passages));
  std::size_t handedOver = 0;
  std::optional<PassageFingerprintCollection> last;
  checkpoint = [&](const PassageFingerprintCollection& partial) {
    handedOver += partial.passages.size();
    last = partial;
  };
  const auto collection = collect(transcript);
  EXPECT_LE(handedOver, 40 * count);
  EXPECT_EQ(testing::present(last), collection);
}

TEST_F(FingerprintCollection, StopsAtTheNextPassageAndKeepsCheckpointsValid) {
  const auto transcript = withAudio({passage(them, 0, 4), passage(them, 10, 14), passage(them, 20, 24)});
  std::optional<PassageFingerprintCollection> last;
  checkpoint = [&](const PassageFingerprintCollection& partial) {
    last = partial;
    if (partial.passages.size() == 2) stop.request_stop();
  };
  EXPECT_THROW(collect(transcript), Cancelled);
  ASSERT_TRUE(last);
  stop = std::stop_source();
  checkpoint = {};
  extractor.calls.clear();
  const auto resumed = collect(transcript, last);
  EXPECT_EQ(extractor.calls.size(), 1U);
  EXPECT_TRUE(isComplete(resumed, transcript));

  const auto empty = collect(withAudio({}));
  EXPECT_TRUE(empty.passages.empty());
  EXPECT_EQ(empty.collectedAt, collectedAt);
}

TEST_F(FingerprintCollection, PassesTheExtractorsFailureOn) {
  const auto transcript = withAudio({passage(them, 0, 4)});
  extractor.failure = TessarynError::engineFailed("The model is not loaded.");
  EXPECT_THROW(collect(transcript), TessarynError);
}

TEST(PassageFingerprints, MatchOnlyTheirOwnPassageAndTrack) {
  auto transcript = testing::recording({passage(them, 0, 4, "a"), passage(them, 10, 14, "b")},
                                       {testing::systemTrack("system.wav", 0.5)});
  PassageFingerprint fingerprint{
      1, transcript.segments[1], TrackKind::systemAudio, 0.5, {{10, 14, Quality::clean, axis({0}), 4.0}}};
  EXPECT_TRUE(matchesSegment(fingerprint, 1, transcript));
  EXPECT_FALSE(matchesSegment(fingerprint, 0, transcript));
  auto moved = transcript;
  moved.tracks[0].startOffset = 0.4;
  EXPECT_FALSE(matchesSegment(fingerprint, 1, moved));
  auto trackless = transcript;
  trackless.tracks.clear();
  EXPECT_FALSE(matchesSegment(fingerprint, 1, trackless));
  fingerprint.track.reset();
  fingerprint.trackOffset = 0;
  EXPECT_TRUE(matchesSegment(fingerprint, 1, trackless));

  const auto collection = makeFingerprintCollection(testing::recordingStart(), {fingerprint});
  EXPECT_EQ(passageFingerprint(collection, 1, trackless), &collection.passages[0]);
  EXPECT_EQ(passageFingerprint(collection, 0, trackless), nullptr);
  EXPECT_FALSE(isComplete(collection, trackless));  // a passage short
  auto older = collection;
  older.model = "older-model";
  EXPECT_EQ(passageFingerprint(older, 1, trackless), nullptr);
}

TEST(PassageFingerprints, IsCompleteOnlyInIndexOrder) {
  const auto transcript = testing::recording({passage(them, 0, 4), passage(them, 10, 14)});
  const auto fingerprintOf = [&](std::int64_t index) {
    const Segment& segment = transcript.segments[static_cast<std::size_t>(index)];
    return PassageFingerprint{index,
                              segment,
                              TrackKind::systemAudio,
                              0,
                              {{segment.start, segment.end, Quality::overlap, std::nullopt, std::nullopt}}};
  };
  EXPECT_TRUE(isComplete(makeFingerprintCollection({}, {fingerprintOf(0), fingerprintOf(1)}), transcript));
  EXPECT_FALSE(isComplete(makeFingerprintCollection({}, {fingerprintOf(1), fingerprintOf(0)}), transcript));
  EXPECT_FALSE(
      isComplete(makeFingerprintCollection({}, {fingerprintOf(0), fingerprintOf(1), fingerprintOf(1)}), transcript));
  EXPECT_TRUE(isComplete(makeFingerprintCollection({}, {}), testing::recording({})));
}

TEST(PassageFingerprints, RecogniseOneVoiceInEveryWindow) {
  const auto ana = testing::profileOf("Ana", {axis({0})});
  const auto anaAgain = testing::profileOf("Ana", {axis({1})});
  const auto bob = testing::profileOf("Bob", {axis({2})});
  const auto window = [](std::vector<float> vector, Quality quality = Quality::clean) {
    return PassageFingerprint::Window{0, 8, quality, std::move(vector), 8.0};
  };
  const auto fingerprint = [](std::vector<PassageFingerprint::Window> windows) {
    return PassageFingerprint{0, testing::passage(them, 0, 8), TrackKind::systemAudio, 0, std::move(windows)};
  };
  const std::vector<SpeakerProfile> profiles{ana, anaAgain, bob};
  EXPECT_EQ(recognizedName(fingerprint({window(axis({0})), window(axis({1}))}), profiles, 0.8, 0.05), "Ana");
  EXPECT_FALSE(recognizedName(fingerprint({window(axis({0})), window(axis({2}))}), profiles, 0.8, 0.05));
  EXPECT_FALSE(recognizedName(fingerprint({window(axis({0})), window(axis({3}))}), profiles, 0.8, 0.05));
  EXPECT_FALSE(recognizedName(fingerprint({window(axis({0}), Quality::overlap)}), profiles, 0.8, 0.05));
  EXPECT_FALSE(recognizedName(fingerprint({}), profiles, 0.8, 0.05));
}

}  // namespace
}  // namespace tessaryn
