#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "speakers_fixture.hpp"
#include "support/library/speakers/fake_diarizer.hpp"
#include "support/library/speakers/tone_voices.hpp"
#include "support/present.hpp"
#include "support/temporary_folder.hpp"
#include "support/wav_fixture.hpp"
#include "tessaryn/library/speakers/diarization/speaker_labeler.hpp"
#include "tessaryn/library/speakers/fingerprints/passage_fingerprint_collector.hpp"
#include "tessaryn/library/speakers/fingerprints/passage_fingerprints.hpp"
#include "tessaryn/library/speakers/profiles/json_speaker_profile_store.hpp"
#include "tessaryn/library/speakers/review/voice_snippet_review.hpp"
#include "tessaryn/library/store/json_file_store.hpp"

namespace tessaryn {
namespace {

using testing::present;
using testing::ToneSpan;
using testing::ToneVoice;

constexpr ToneVoice ana{200};
constexpr ToneVoice bob{325};

/// One recording of the two voices taking turns: its engine output, its turns and its audio.
struct Meeting {
  std::vector<EngineSegment> engineSegments;
  std::vector<SpeakerTurn> turns;
  std::vector<ToneSpan> spans;
  double seconds = 0;
};

Meeting meetingOf(int passagesEach) {
  Meeting meeting;
  for (int i = 0; i < 2 * passagesEach; ++i) {
    const bool anaSpeaks = i % 2 == 0;
    const double start = i * 7.0 + 1;
    const double end = start + 5;
    meeting.engineSegments.push_back(
        EngineSegment{start, end, anaSpeaks ? "Ana speaks" : "Bob speaks", 0.9, std::nullopt});
    meeting.turns.push_back(SpeakerTurn{start - 0.5, end + 0.5, anaSpeaks ? "cluster-a" : "cluster-b"});
    meeting.spans.push_back(ToneSpan{start, end, anaSpeaks ? ana : bob});
    meeting.seconds = end + 1;
  }
  return meeting;
}

class VoiceLifeCycle : public ::testing::Test {
 protected:
  /// Labels the meeting's two voices, fingerprints its passages from its audio and saves it.
  Transcript recorded(const Meeting& meeting, std::map<std::string, std::string>& labels) {
    Transcript transcript = testing::recording({}, {testing::systemTrack("system.wav", 0)});
    const auto audio = store.sessionDirectory(transcript.id) / "system.wav";
    testing::writeFixtureFile(audio, testing::speechWAV(testing::toneRecording(meeting.seconds, meeting.spans)));

    testing::FakeDiarizer diarizer(DiarizationOutcome{meeting.turns, {}, {}});
    const auto outcome = diarizer.diarize(audio, {}, {});
    auto labelling = SpeakerLabeler::label(meeting.engineSegments, outcome.turns, testing::them, 0);
    transcript.segments = std::move(labelling.segments);
    labels = std::move(labelling.labels);

    transcript.passageFingerprints =
        PassageFingerprintCollector::collect(transcript, store, listener, std::nullopt, now, {}, std::nullopt, {}, {});
    store.save(transcript);
    return transcript;
  }

  static bool holdsVoiceData(const std::string& document) {
    return document.find("\"vector\"") != std::string::npos || document.find("voiceSnippets") != std::string::npos ||
           document.find("passageFingerprints") != std::string::npos;
  }

  testing::TemporaryFolder root;
  JSONFileStore store{root.path()};
  JSONSpeakerProfileStore profiles{root.path()};
  testing::ToneSampleExtractor listener;
  Date now = testing::recordingStart() + 3600;
  VoiceSnippetReview review{store};
};

TEST_F(VoiceLifeCycle, TeachesAVoiceRecognisesItWithoutAudioAndPurgesTheEvidence) {
  std::map<std::string, std::string> firstLabels;
  const Transcript first = recorded(meetingOf(3), firstLabels);
  ASSERT_EQ(firstLabels.size(), 2U);
  const Speaker anaLabel = speaker::Anonymous{firstLabels.at("cluster-a")};
  ASSERT_TRUE(isComplete(testing::present(first.passageFingerprints), first));
  for (const auto& fingerprint : present(first.passageFingerprints).passages) {
    EXPECT_EQ(fingerprint.windows[0].quality, PassageFingerprint::Window::Quality::clean);
  }

  // Find the voices: one clip of each, since the other passages sound like them.
  EXPECT_EQ(review.findVoices(first.id, listener, 90, now, {}), 2);
  const auto withClips = store.load(first.id);
  const auto anaClip = std::ranges::find_if(present(withClips.voiceSnippets),
                                            [&](const VoiceSnippet& clip) { return clip.segment.speaker == anaLabel; });
  ASSERT_NE(anaClip, present(withClips.voiceSnippets).end());

  // Name and teach Ana.
  const auto taught = review.nameClip(first.id, anaClip->id, "Ana", true, profiles, 90, now, false);
  ASSERT_TRUE(taught);
  EXPECT_EQ(profiles.profiles().size(), 1U);
  EXPECT_EQ(store.load(first.id).segments[static_cast<std::size_t>(anaClip->segmentIndex)].speaker,
            Speaker{speaker::Named{"Ana"}});

  // A second meeting, fingerprinted while its audio was there, then without its audio.
  std::map<std::string, std::string> secondLabels;
  Transcript second = recorded(meetingOf(2), secondLabels);
  store.removeSessionDirectory(second.id);
  second.tracks[0].fileName.reset();
  store.save(second);
  const int callsBefore = listener.calls;

  EXPECT_EQ(review.matchKnownVoices(second.id, "ana", profiles, listener, 0.8, 0.05, 90, now, {}), 2);
  EXPECT_EQ(listener.calls, callsBefore);  // recognised from fingerprints alone
  const auto recognised = store.load(second.id);
  for (const auto& segment : recognised.segments) {
    const bool isAna = segment.text == "Ana speaks";
    EXPECT_EQ(segment.speaker == Speaker{speaker::Named{"Ana"}}, isAna) << segment.start;
  }

  // Purge the voice data of both meetings: no vector or clip remains, the taught voice does.
  for (const Uuid& id : {first.id, second.id}) {
    EXPECT_TRUE(store.purgeVoiceData(id, now, false));
    EXPECT_FALSE(holdsVoiceData(testing::readFixtureFile(store.transcriptFile(id))));
    const auto clipFolder = store.voiceSnippetsDirectory(id);
    EXPECT_TRUE(!std::filesystem::exists(clipFolder) || std::filesystem::is_empty(clipFolder));
  }
  const auto kept = profiles.profiles();
  ASSERT_EQ(kept.size(), 1U);
  EXPECT_EQ(kept[0].name, "Ana");
  EXPECT_EQ(kept[0].embeddings.size(), 1U);
}

}  // namespace
}  // namespace tessaryn
