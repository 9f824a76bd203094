#include <gtest/gtest.h>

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
#include "tessaryn/library/speakers/review/speaker_review.hpp"
#include "tessaryn/library/store/json_file_store.hpp"

namespace tessaryn {
namespace {

using testing::anonymous;
using testing::axis;
using testing::me;
using testing::named;
using testing::passage;
using testing::present;
using testing::refusalOf;
using testing::them;
using Status = SpeakerWindowEvidence::Status;

class SpeakerReviewTest : public testing::SavedRecordingsTest {
 protected:
  /// Saves the recording with both track files in its session folder.
  Transcript saved(std::vector<Segment> passages,
                   std::vector<TrackInfo> tracks = {testing::microphoneTrack(), testing::systemTrack()}) {
    Transcript transcript = testing::recording(std::move(passages), std::move(tracks));
    testing::writeTrackFiles(store.sessionDirectory(transcript.id));
    store.save(transcript);
    return transcript;
  }

  /// Another writer changes the stored recording.
  void editBehindTheBack(const Uuid& id) {
    Transcript other = store.load(id);
    other.title = "Renamed elsewhere";
    store.save(other);
  }

  SpeakerReview review{store, profiles, clock};
};

TEST_F(SpeakerReviewTest, MarksASpeakerMixedOnlyOverTheTranscriptItRead) {
  auto transcript = testing::recording({passage(anonymous("1"), 0, 4)});
  transcript.speakerEmbeddings = std::map<std::string, std::vector<float>>{{"1", axis({0})}};
  store.save(transcript);
  const auto marked = review.markSpeakerMixed(transcript.id, anonymous("1"));
  EXPECT_EQ(marked.mixedSpeakerKeys, (SpeakerKeySet{"1"}));
  EXPECT_EQ(marked.updatedAt, clock.now());
  EXPECT_EQ(store.load(transcript.id), marked);
  EXPECT_EQ(refusalOf([&] { review.markSpeakerMixed(transcript.id, anonymous("2")); }),
            "This speaker is no longer in the transcript. Reload it.");

  clock.onNow = [&] { editBehindTheBack(transcript.id); };
  EXPECT_EQ(refusalOf([&] { review.markSpeakerMixed(transcript.id, anonymous("1")); }),
            "The recording changed. Review the passage again.");
  EXPECT_EQ(store.load(transcript.id).title, "Renamed elsewhere");
}

TEST_F(SpeakerReviewTest, NamesOnePassageAndKeepsItOnItsTrack) {
  auto transcript = testing::recording({passage(me, 0, 4, "mine"), passage(anonymous("2"), 5, 9, "theirs")},
                                       {testing::microphoneTrack(), testing::systemTrack()});
  VoiceSnippet clip{Uuid::random(),        0, transcript.segments[0], axis({0}),
                    TrackKind::microphone, 0, std::nullopt,           false};
  VoiceSnippet stale = clip;
  stale.id = Uuid::random();
  stale.segment.text = "as it was once";
  transcript.voiceSnippets = std::vector{clip, stale};
  store.save(transcript);

  const auto renamed = review.renamePassage(transcript.id, 0, transcript.segments[0], "  Ada \n");
  const Segment& named0 = renamed.segments[0];
  EXPECT_EQ(named0.speaker, named("Ada"));
  EXPECT_EQ(named0.sourceTrack, TrackKind::microphone);
  EXPECT_EQ(renamed.mixedSpeakerKeys, (SpeakerKeySet{"track:microphone"}));
  EXPECT_EQ(present(renamed.voiceSnippets)[0].segment, named0);
  EXPECT_EQ(present(renamed.voiceSnippets)[1].segment.text, "as it was once");

  // The same name again writes nothing.
  clock.onNow = [] { FAIL() << "nothing is written"; };
  EXPECT_EQ(review.renamePassage(transcript.id, 0, named0, "Ada"), renamed);
  clock.onNow = nullptr;
}

TEST_F(SpeakerReviewTest, RefusesStaleOrBlankNamesAndConcurrentEdits) {
  const auto transcript = saved({passage(anonymous("1"), 0, 4)});
  Segment stale = transcript.segments[0];
  stale.text = "older";
  EXPECT_EQ(refusalOf([&] { review.renamePassage(transcript.id, 0, stale, " "); }),
            "This passage changed. Reload the transcript before editing it.");
  EXPECT_EQ(refusalOf([&] { review.renamePassage(transcript.id, 3, transcript.segments[0], "Ada"); }),
            "This passage changed. Reload the transcript before editing it.");
  EXPECT_EQ(refusalOf([&] { review.renamePassage(transcript.id, 0, transcript.segments[0], "\n"); }),
            "Enter a speaker name.");
  clock.onNow = [&] { editBehindTheBack(transcript.id); };
  EXPECT_EQ(refusalOf([&] { review.renamePassage(transcript.id, 0, transcript.segments[0], "Ada"); }),
            "The recording changed. Review the passage again.");
  EXPECT_EQ(store.load(transcript.id).segments[0].speaker, anonymous("1"));
}

TEST_F(SpeakerReviewTest, TeachesFromTheFirstEightSecondsOfANamedPassage) {
  const auto transcript = saved({passage(named("Ada"), 10, 20)}, {testing::systemTrack("system.wav", 0.5)});
  const auto profile = review.teachVoice(transcript.id, 0, transcript.segments[0], extractor, {});
  ASSERT_EQ(extractor.calls.size(), 1U);
  EXPECT_EQ(extractor.calls[0], (testing::SampleCall{store.sessionDirectory(transcript.id) / "system.wav", 9.5, 17.5}));
  EXPECT_EQ(profile.name, "Ada");
  ASSERT_EQ(profile.embeddings.size(), 1U);
  EXPECT_EQ(profile.embeddings[0].sourceTranscriptID, transcript.id);
  EXPECT_EQ(profile.embeddings[0].sourceTranscriptTitle, "Weekly review");
  EXPECT_TRUE(profile.embeddings[0].enrollmentID);
  EXPECT_EQ(profiles.saved.size(), 1U);
  EXPECT_EQ(store.load(transcript.id), transcript);  // the transcript is not written

  // The same passage taught again lends the first act, so nothing is added.
  const auto again = review.teachVoice(transcript.id, 0, transcript.segments[0], extractor, {});
  EXPECT_EQ(again.embeddings.size(), 1U);
}

TEST_F(SpeakerReviewTest, WantsThreeSecondsOfSpeechAloneOnItsTrack) {
  const auto transcript = saved(
      {passage(named("Ada"), 10, 12.9), passage(named("Ada"), 20, 23), passage(them, 22.5, 30),
       passage(named("Ada"), 40, 43), passage(me, 41, 42), passage(them, 43, 45), passage(anonymous("1"), 50, 55)},
      {testing::microphoneTrack(), testing::systemTrack("system.wav", 0)});
  const auto teach = [&](std::int64_t index) {
    return refusalOf([&] {
      review.teachVoice(transcript.id, index, transcript.segments[static_cast<std::size_t>(index)], extractor, {});
    });
  };
  EXPECT_EQ(teach(0), "Choose a passage with at least three seconds of clear speech.");
  EXPECT_EQ(teach(1), "Choose a passage without overlapping speech.");
  EXPECT_EQ(teach(3), "");  // the microphone passage and one that only touches do not count
  EXPECT_EQ(teach(6), "Name this passage and retain its audio before teaching a voice.");
  std::filesystem::remove(store.sessionDirectory(transcript.id) / "system.wav");
  EXPECT_EQ(teach(3), "This passage's audio is no longer available.");
}

TEST_F(SpeakerReviewTest, JudgesTheSampleBeforeTeaching) {
  const auto transcript = saved({passage(named("Ada"), 0, 8)});
  const auto teachWith = [&](const SpeakerSampleAnalysis& analysis) {
    script = [analysis](const testing::SampleCall&) { return analysis; };
    return refusalOf([&] { review.teachVoice(transcript.id, 0, transcript.segments[0], extractor, {}); });
  };
  EXPECT_EQ(teachWith({axis({0}), 8, 0.3, 2, 0}),
            "Overlapping speech detected. Choose a passage where this person speaks alone.");
  EXPECT_EQ(teachWith({axis({0}), 8, 0, 2, 0}), "Multiple voices detected. Choose a passage with one speaker.");
  EXPECT_EQ(teachWith({axis({0}), 1.9, 0, 1, 0}), "Not enough clear speech to teach a voice. Choose a longer passage.");
  EXPECT_EQ(teachWith({std::nullopt, 8, 0, 1, 0}),
            "Not enough clear speech to teach a voice. Choose a longer passage.");
  EXPECT_EQ(teachWith({axis({}, 4), 8, 0, 1, 0}), "This passage did not produce a usable voice sample.");

  profiles.saved = {testing::profileOf("Ada", {axis({1})}), testing::profileOf("Bob", {axis({0})})};
  EXPECT_EQ(teachWith({axis({0}), 8, 0, 1, 0}),
            "This sample strongly matches Bob. Review the passage and profiles before teaching it.");
  EXPECT_EQ(teachWith({std::vector<float>{1, 1, 1, 0}, 8, 0, 1, 0}),
            "This sample does not provide enough evidence to extend the saved voice. Choose a longer, clear passage. "
            "The transcript name can still be saved.");
  profiles.saved = {testing::profileOf("Ada", {axis({0})}), testing::profileOf("Bob", {axis({0})})};
  EXPECT_EQ(teachWith({axis({0}), 8, 0, 1, 0}),
            "This sample also matches another saved voice. Review the profiles before teaching it.");
  EXPECT_EQ(profiles.saves, 0);
}

TEST_F(SpeakerReviewTest, RefusesWhenThePassagesChangeDuringAnalysis) {
  const auto transcript = saved({passage(named("Ada"), 0, 8)});
  extractor.onCall = [&] {
    Transcript other = store.load(transcript.id);
    other.segments[0].text = "edited meanwhile";
    store.save(other);
  };
  EXPECT_EQ(refusalOf([&] { review.teachVoice(transcript.id, 0, transcript.segments[0], extractor, {}); }),
            "The transcript changed during voice extraction. Review it again.");
  EXPECT_EQ(profiles.saves, 0);
}

TEST_F(SpeakerReviewTest, ReviewsEveryWindowOfASpeaker) {
  profiles.saved = {testing::profileOf("Ada", {axis({0})}), testing::profileOf("Bob", {axis({1})})};
  const auto transcript = saved({passage(named("Ada"), 10, 30), passage(them, 18, 19, "overlaps the second window"),
                                 passage(named("Ada"), 40, 41), passage(anonymous("3"), 50, 58)},
                                {testing::systemTrack("system.wav", 2)});
  script = [](const testing::SampleCall& call) {
    if (call.start >= 24) return SpeakerSampleAnalysis{axis({1}), 4, 0, 1, 0};  // sounds like Bob
    return testing::cleanAnalysis(axis({0}), 8);
  };
  const auto evidence = review.reviewSpeaker(transcript.id, named("Ada"), extractor, 0.8, 0.05, {});
  ASSERT_EQ(evidence.size(), 2U);
  const auto& windows = evidence.at(0);
  ASSERT_EQ(windows.size(), 3U);
  EXPECT_EQ(windows[0].start, 10);  // back on the recording's clock
  EXPECT_EQ(windows[0].status, Status::supportsGroup);
  EXPECT_EQ(windows[0].assignedName, "Ada");
  EXPECT_EQ(windows[1], (SpeakerWindowEvidence{18, 26, "0", std::nullopt, std::nullopt, std::nullopt, 0, 0,
                                               Status::overlappingSpeech}));
  EXPECT_EQ(windows[2].status, Status::conflictsWithGroup);
  EXPECT_EQ(windows[2].suggestedName, "Bob");
  EXPECT_EQ(extractor.calls.size(), 2U);
  // A passage too short for a window is one window of too little evidence.
  EXPECT_EQ(evidence.at(2), (std::vector<SpeakerWindowEvidence>{
                                {40, 41, "2", "Ada", std::nullopt, std::nullopt, 0, 0, Status::insufficientEvidence}}));
  EXPECT_TRUE(review.reviewSpeaker(transcript.id, named("Nobody"), extractor, 0.8, 0.05, {}).empty());
}

TEST_F(SpeakerReviewTest, DoesNotTrustADoubtfulVoice) {
  // Ada and Adele hold the same voice: neither may be suggested.
  profiles.saved = {testing::profileOf("Ada", {axis({0})}), testing::profileOf("Adele", {{1, 0.01f, 0, 0}})};
  const auto transcript = saved({passage(anonymous("1"), 0, 8)});
  const auto evidence = review.reviewSpeaker(transcript.id, anonymous("1"), extractor, 0.8, 0.0001, {});
  ASSERT_EQ(evidence.at(0).size(), 1U);
  EXPECT_EQ(evidence.at(0)[0].status, Status::uncertain);
  EXPECT_FALSE(evidence.at(0)[0].suggestedName);
  EXPECT_EQ(evidence.at(0)[0].bestName, "Ada");
}

TEST_F(SpeakerReviewTest, RefusesWithoutVoicesAudioOrAStableTranscript) {
  const auto transcript = saved({passage(anonymous("1"), 0, 8)});
  EXPECT_EQ(refusalOf([&] { review.reviewSpeaker(transcript.id, anonymous("1"), extractor, 0.8, 0.05, {}); }),
            "No voice profiles are available.");
  profiles.saved = {testing::profileOf("Ada", {axis({0})})};
  extractor.onCall = [&] { editBehindTheBack(transcript.id); };
  EXPECT_EQ(refusalOf([&] { review.reviewSpeaker(transcript.id, anonymous("1"), extractor, 0.8, 0.05, {}); }), "");
  extractor.onCall = [&] {
    Transcript other = store.load(transcript.id);
    other.tracks[0].startOffset = 0.25;
    store.save(other);
  };
  EXPECT_EQ(refusalOf([&] { review.reviewSpeaker(transcript.id, anonymous("1"), extractor, 0.8, 0.05, {}); }),
            "The transcript changed during review. Check it again.");
  extractor.onCall = nullptr;
  std::filesystem::remove(store.sessionDirectory(transcript.id) / "system.wav");
  EXPECT_EQ(refusalOf([&] { review.reviewSpeaker(transcript.id, anonymous("1"), extractor, 0.8, 0.05, {}); }),
            "This passage's audio is no longer available.");
}

}  // namespace
}  // namespace tessaryn
