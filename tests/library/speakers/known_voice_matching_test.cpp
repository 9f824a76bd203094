#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "speakers_fixture.hpp"
#include "support/library/speakers/interfering_clock.hpp"
#include "support/library/speakers/memory_profile_store.hpp"
#include "support/library/speakers/scripted_sample_extractor.hpp"
#include "support/present.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/speakers/fingerprints/passage_fingerprints.hpp"
#include "tessaryn/library/speakers/review/voice_snippet_review.hpp"

namespace tessaryn {
namespace {

using testing::anonymous;
using testing::axis;
using testing::me;
using testing::named;
using testing::passage;
using testing::present;
using testing::them;
using Quality = PassageFingerprint::Window::Quality;

const std::vector<float> anaVoice = axis({0});
const std::vector<float> bobVoice = axis({1});
const std::vector<float> nobody = axis({3});

class KnownVoices : public testing::SavedRecordingsTest {
 protected:
  KnownVoices() : SavedRecordingsTest(testing::recordingStart() + 7200) {
    profiles.saved = {testing::profileOf("Ana", {anaVoice}), testing::profileOf("Bob", {bobVoice})};
    script = [this](const testing::SampleCall& call) { return testing::cleanAnalysis(heard, call.end - call.start); };
  }

  Transcript withAudio(std::vector<Segment> passages) {
    Transcript transcript =
        testing::recording(std::move(passages), {testing::microphoneTrack(), testing::systemTrack()});
    testing::writeFixtureFile(store.sessionDirectory(transcript.id) / "system.wav", "audio");
    return transcript;
  }

  static PassageFingerprint fingerprintOf(const Transcript& transcript, std::int64_t index,
                                          std::vector<std::vector<float>> vectors) {
    const Segment& segment = transcript.segments[static_cast<std::size_t>(index)];
    PassageFingerprint fingerprint{index, segment, TrackKind::systemAudio, 0, {}};
    for (auto& vector : vectors) {
      fingerprint.windows.push_back({segment.start, segment.end, Quality::clean, std::move(vector), 4.0});
    }
    return fingerprint;
  }

  static VoiceSnippet clipOf(const Transcript& transcript, std::int64_t index, std::vector<float> vector) {
    return VoiceSnippet{Uuid::random(),
                        index,
                        transcript.segments[static_cast<std::size_t>(index)],
                        std::move(vector),
                        TrackKind::systemAudio,
                        0,
                        std::nullopt,
                        false};
  }

  std::int64_t match(const Transcript& transcript, const std::optional<std::string>& name = "Ana",
                     std::int64_t retentionDays = 90, Date now = testing::recordingStart() + 3600) {
    return clips.matchKnownVoices(transcript.id, name, profiles, extractor, 0.8, 0.05, retentionDays, now, {});
  }

  /// Whatever is analysed sounds like `heard`.
  std::vector<float> heard = anaVoice;
  VoiceSnippetReview clips{store, clock};
};

TEST_F(KnownVoices, RelabelsPassagesHeardAsTheVoice) {
  auto transcript = withAudio({passage(anonymous("1"), 0, 5), passage(them, 10, 15), passage(me, 20, 25),
                               passage(named("Cy"), 30, 35), passage(anonymous("1"), 40, 42.5)});
  transcript.speakerEmbeddings = std::map<std::string, std::vector<float>>{{"1", anaVoice}, {"2", bobVoice}};
  transcript.confirmedSpeakers = SpeakerKeySet{"1"};
  store.save(transcript);

  EXPECT_EQ(match(transcript, "ana"), 2);
  const auto stored = store.load(transcript.id);
  EXPECT_EQ(stored.segments[0].speaker, named("Ana"));  // as the profile spells it
  EXPECT_EQ(stored.segments[0].sourceTrack, TrackKind::systemAudio);
  EXPECT_EQ(stored.segments[1].speaker, named("Ana"));
  EXPECT_EQ(stored.segments[2].speaker, me);
  EXPECT_EQ(stored.segments[3].speaker, named("Cy"));
  EXPECT_EQ(stored.segments[4].speaker, anonymous("1"));  // 2.5 s: too short to analyse
  EXPECT_EQ(stored.mixedSpeakerKeys, (SpeakerKeySet{"1"}));
  EXPECT_EQ(present(stored.speakerEmbeddings).size(), 1U);
  EXPECT_TRUE(present(stored.confirmedSpeakers).empty());
  EXPECT_EQ(stored.updatedAt, clock.now());
  EXPECT_EQ(extractor.calls.size(), 2U);
}

TEST_F(KnownVoices, WritesNothingWhenNothingMatches) {
  auto transcript = withAudio({passage(me, 0, 5), passage(named("Cy"), 10, 15), passage(anonymous("1"), 20, 25)});
  store.save(transcript);
  heard = bobVoice;
  EXPECT_EQ(match(transcript), 0);
  EXPECT_EQ(store.load(transcript.id), transcript);
  // Without a name every recognised voice is relabelled.
  EXPECT_EQ(match(transcript, std::nullopt), 1);
  EXPECT_EQ(store.load(transcript.id).segments[2].speaker, named("Bob"));
}

TEST_F(KnownVoices, TrustsOnlyCleanOneVoiceAnalyses) {
  const struct {
    SpeakerSampleAnalysis analysis;
    bool relabelled;
  } cases[] = {
      {{anaVoice, 1.99, 0, 1, 0}, false}, {{anaVoice, 2.0, 0, 1, 0}, true}, {{anaVoice, 5, 0, 0, 0}, true},
      {{anaVoice, 5, 0.2, 1, 0}, false},  {{anaVoice, 5, 0, 2, 0}, false},  {{std::nullopt, 5, 0, 1, 0}, false},
  };
  for (const auto& test : cases) {
    const auto transcript = withAudio({passage(anonymous("1"), 0, 5)});
    store.save(transcript);
    script = [&](const testing::SampleCall&) { return test.analysis; };
    EXPECT_EQ(match(transcript), test.relabelled ? 1 : 0) << test.analysis.speechSeconds;
  }
}

TEST_F(KnownVoices, PrefersTheFingerprintThenTheClip) {
  auto transcript = withAudio({passage(anonymous("1"), 0, 5), passage(anonymous("1"), 10, 15),
                               passage(anonymous("1"), 20, 25), passage(anonymous("1"), 30, 31)});
  transcript.passageFingerprints = makeFingerprintCollection(
      {}, {fingerprintOf(transcript, 0, {anaVoice, bobVoice}), fingerprintOf(transcript, 3, {anaVoice})});
  VoiceSnippet dismissed = clipOf(transcript, 2, bobVoice);
  dismissed.dismissed = true;
  transcript.voiceSnippets = std::vector{clipOf(transcript, 1, anaVoice), dismissed};
  testing::writeFixtureFile(
      store.voiceSnippetsDirectory(transcript.id) / present(transcript.voiceSnippets).at(0).fileName(), "clip");
  store.save(transcript);

  EXPECT_EQ(match(transcript), 3);
  const auto stored = store.load(transcript.id);
  EXPECT_EQ(stored.segments[0].speaker, anonymous("1"));  // its windows name two voices: settled
  EXPECT_EQ(stored.segments[1].speaker, named("Ana"));    // from its clip
  EXPECT_EQ(stored.segments[2].speaker, named("Ana"));    // the dismissed clip is no evidence: from audio
  EXPECT_EQ(stored.segments[3].speaker, named("Ana"));    // a fingerprint needs no clear passage
  EXPECT_EQ(extractor.calls.size(), 1U);
  EXPECT_EQ(present(stored.voiceSnippets).at(0).name, "Ana");
  EXPECT_EQ(present(stored.voiceSnippets).at(1).name, "Ana");
  EXPECT_TRUE(present(stored.voiceSnippets).at(1).dismissed);
  EXPECT_FALSE(std::filesystem::exists(store.voiceSnippetsDirectory(transcript.id) /
                                       present(stored.voiceSnippets).at(0).fileName()));
}

TEST_F(KnownVoices, IgnoresStoredEvidenceBeyondRetention) {
  auto transcript = withAudio({passage(anonymous("1"), 0, 5)});
  transcript.passageFingerprints = makeFingerprintCollection({}, {fingerprintOf(transcript, 0, {bobVoice})});
  store.save(transcript);
  EXPECT_EQ(match(transcript, "Ana", 0, testing::recordingStart() + 86400), 1);  // heard from audio as Ana
  EXPECT_EQ(extractor.calls.size(), 1U);
}

TEST_F(KnownVoices, RefusesADoubtfulVoiceBeforeListening) {
  profiles.saved.push_back(testing::profileOf("Bobby", {bobVoice}));  // Bob and Bobby collide
  const auto transcript = withAudio({passage(anonymous("1"), 0, 5)});
  store.save(transcript);
  for (const char* name : {"bob", "Bobby"}) {
    try {
      match(transcript, name);
      FAIL();
    } catch (const TessarynError& error) {
      EXPECT_EQ(error.message(), "Check this voice profile before updating recordings.");
    }
  }
  EXPECT_EQ(match(transcript, "Ana"), 1);
  EXPECT_THROW(match(transcript, std::nullopt), TessarynError);
  EXPECT_EQ(extractor.calls.size(), 1U);
}

TEST_F(KnownVoices, NeverOverwritesAnotherWriter) {
  auto transcript = withAudio({passage(anonymous("1"), 0, 5)});
  transcript.voiceSnippets = std::vector{clipOf(transcript, 0, anaVoice)};
  const auto clipFile =
      store.voiceSnippetsDirectory(transcript.id) / present(transcript.voiceSnippets).at(0).fileName();
  testing::writeFixtureFile(clipFile, "clip");
  store.save(transcript);
  clock.onNow = [&] {
    Transcript other = store.load(transcript.id);
    other.title = "Renamed elsewhere";
    store.save(other);
    clock.onNow = nullptr;
  };
  try {
    match(transcript);
    FAIL();
  } catch (const TessarynError& error) {
    EXPECT_EQ(error.message(), "The recording changed during voice matching. Try again.");
  }
  EXPECT_EQ(store.load(transcript.id).segments[0].speaker, anonymous("1"));
  EXPECT_TRUE(std::filesystem::exists(clipFile));
}

}  // namespace
}  // namespace tessaryn
