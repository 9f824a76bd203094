#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "speakers_fixture.hpp"
#include "support/present.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/speakers/naming/passage_overlap_index.hpp"
#include "tessaryn/library/speakers/naming/speaker_renamer.hpp"
#include "tessaryn/library/speakers/naming/transcript_speakers.hpp"

namespace tessaryn {
namespace {

using testing::anonymous;
using testing::me;
using testing::named;
using testing::passage;
using testing::them;

TEST(SpeakerRenamer, SummarisesSpeakersInOrderOfFirstAppearance) {
  const std::string forty(40, 'x');
  const std::vector<Segment> passages{
      passage(anonymous("2"), 10, 12, std::string(12, 'a')),
      passage(me, 0, 1, " hi "),
      passage(anonymous("2"), 20, 25, forty + "1"),
      passage(anonymous("2"), 30, 29, forty + "2"),
      passage(named("Ada"), 40, 41, "  \n"),
  };
  const auto summaries = SpeakerRenamer::summaries(passages, 2);
  ASSERT_EQ(summaries.size(), 3U);
  EXPECT_EQ(summaries[0], (SpeakerSummary{me, "me", "Me", 1, 1, {"hi"}}));
  EXPECT_EQ(summaries[1].label, "Speaker 2");
  EXPECT_EQ(summaries[1].segmentCount, 3);
  EXPECT_EQ(summaries[1].duration, 7);  // the reversed passage adds nothing
  EXPECT_EQ(summaries[1].samples, (std::vector<std::string>{forty + "1", forty + "2"}));
  EXPECT_EQ(summaries[2], (SpeakerSummary{named("Ada"), "Ada", "Ada", 1, 1, {}}));
  EXPECT_TRUE(SpeakerRenamer::summaries(passages, 0)[1].samples.empty());
  EXPECT_TRUE(SpeakerRenamer::summaries({}, 2).empty());
}

TEST(SpeakerRenamer, ListsPlayableSamplesLongestFirst) {
  auto transcript =
      testing::recording({passage(anonymous("1"), 10, 14, "short one"),
                          passage(anonymous("1"), 20, 22, "a much longer passage", TrackKind::microphone),
                          passage(anonymous("1"), 30, 31, "   "), passage(me, 2, 3, "mine")},
                         {testing::systemTrack("system.wav", 1.5), testing::microphoneTrack("mic.wav", 25)});
  const auto samples = SpeakerRenamer::samples(anonymous("1"), transcript, 5);
  ASSERT_EQ(samples.size(), 2U);
  EXPECT_EQ(samples[0], (SpeakerRenamer::SpeakerSample{"a much longer passage", TrackKind::microphone, 0, 20, 2, 1}));
  EXPECT_EQ(samples[1], (SpeakerRenamer::SpeakerSample{"short one", TrackKind::systemAudio, 8.5, 10, 4, 0}));
  EXPECT_EQ(SpeakerRenamer::samples(me, transcript, 5)[0].track, TrackKind::microphone);
  EXPECT_TRUE(SpeakerRenamer::samples(anonymous("1"), transcript, 0).empty());
  transcript.tracks.clear();
  EXPECT_TRUE(SpeakerRenamer::samples(anonymous("1"), transcript, 5).empty());
}

TEST(SpeakerRenamer, LabelsTimesAsAClock) {
  const auto label = [](double start) {
    return SpeakerRenamer::SpeakerSample("x", TrackKind::microphone, 0, start, 0, 0).timeLabel();
  };
  EXPECT_EQ(label(59.99), "00:59");
  EXPECT_EQ(label(3600), "1:00:00");
  EXPECT_EQ(label(3725.9), "1:02:05");
  EXPECT_EQ(label(-1), "--:--");
  EXPECT_EQ(label(std::numeric_limits<double>::infinity()), "--:--");
  EXPECT_EQ(label(1e19), "--:--");
  EXPECT_EQ(SpeakerRenamer::SpeakerSample("x", TrackKind::microphone, 7, std::nullopt, 0, 0).recordingStart, 7);
}

TEST(SpeakerRenamer, ResolvesTypedNames) {
  const std::vector<Segment> passages{passage(me, 0, 1), passage(them, 1, 2), passage(anonymous("2"), 2, 3),
                                      passage(named("Ada Lovelace"), 3, 4)};
  const auto resolve = [&](const char* typed) { return SpeakerRenamer::resolveSpeaker(typed, passages); };
  EXPECT_EQ(resolve(" ME \n"), me);
  EXPECT_EQ(resolve("Them"), them);
  EXPECT_EQ(resolve("speaker 2"), anonymous("2"));
  EXPECT_EQ(resolve("Speaker2"), anonymous("2"));
  EXPECT_EQ(resolve("2"), anonymous("2"));
  EXPECT_EQ(resolve("ada lovelace"), named("Ada Lovelace"));
  EXPECT_FALSE(resolve("speaker"));
  EXPECT_FALSE(resolve("Speaker 3"));
  EXPECT_FALSE(resolve("  "));
}

TEST(SpeakerRenamer, RenamesEveryPassageOfTheSpeaker) {
  const std::vector<Segment> passages{passage(anonymous("1"), 0, 1), passage(anonymous("2"), 1, 2),
                                      passage(anonymous("1"), 2, 3)};
  const auto renamed = SpeakerRenamer::renameSpeaker(passages, anonymous("1"), "  Ada\n");
  EXPECT_EQ(renamed.changed, 2);
  EXPECT_EQ(renamed.passages[2].speaker, named("Ada"));
  EXPECT_EQ(renamed.passages[1].speaker, anonymous("2"));
  EXPECT_EQ(SpeakerRenamer::renameSpeaker(renamed.passages, named("Ada"), "Ada").changed, 0);
  EXPECT_EQ(SpeakerRenamer::renameSpeaker(renamed.passages, named("Ada"), "ada").changed, 2);
  EXPECT_EQ(SpeakerRenamer::renameSpeaker(passages, anonymous("2"), " ").changed, 0);
}

TEST(SpeakerRenamer, KeysSpeakersLooselyAndTranscriptsExactly) {
  const std::map<std::string, std::string> names{{"2", "Ada"}, {"1", "ADA"}};
  EXPECT_EQ(SpeakerRenamer::speakerKey(named("ada"), names), "1");
  EXPECT_EQ(SpeakerRenamer::speakerKey(anonymous("7"), std::nullopt), "7");
  EXPECT_FALSE(SpeakerRenamer::speakerKey(me, names));
  EXPECT_FALSE(SpeakerRenamer::speakerKey(named("Bo"), names));

  auto transcript = testing::recording({passage(named("Ada"), 0, 1), passage(named("Bo"), 1, 2)});
  transcript.speakerNames = names;
  EXPECT_EQ(speakerKeys(transcript, named("ada")), (SpeakerKeySet{"named:ada"}));
  EXPECT_EQ(speakerKeys(transcript, named("Ada")), (SpeakerKeySet{"2"}));
  EXPECT_EQ(speakerKeys(transcript, me), (SpeakerKeySet{"track:microphone"}));
  EXPECT_EQ(speakerKeys(transcript, them), (SpeakerKeySet{"track:systemAudio"}));

  transcript.confirmedSpeakers = SpeakerKeySet{"1"};
  const auto unconfirmed =
      SpeakerRenamer::unconfirmedNamedSpeakers(transcript.segments, names, transcript.confirmedSpeakers);
  ASSERT_EQ(unconfirmed.size(), 0U);  // Ada is key 1, confirmed; Bo has no key
  EXPECT_EQ(SpeakerRenamer::unconfirmedNamedSpeakers(transcript.segments, names, std::nullopt).size(), 1U);
  EXPECT_TRUE(SpeakerRenamer::unconfirmedNamedSpeakers(transcript.segments, std::nullopt, std::nullopt).empty());
}

TEST(SpeakerRenamer, ListsOtherParticipantsOnce) {
  const std::vector<Participant> participants{{"Me Myself", std::nullopt, true},
                                              {" Ada ", std::nullopt, false},
                                              {"ADA", std::nullopt, false},
                                              {"", std::nullopt, false},
                                              {"Bo", std::nullopt, false}};
  EXPECT_EQ(SpeakerRenamer::participantNames(participants), (std::vector<std::string>{"Ada", "Bo"}));
}

TEST(TranscriptSpeakers, FindsThePassageTrack) {
  const auto onlyMicrophone = testing::recording({passage(them, 0, 1)}, {testing::microphoneTrack()});
  EXPECT_EQ(trackInfo(onlyMicrophone, onlyMicrophone.segments[0])->kind, TrackKind::microphone);
  const auto both = testing::recording({}, {testing::microphoneTrack(), testing::systemTrack()});
  EXPECT_EQ(trackInfo(both, passage(me, 0, 1))->kind, TrackKind::microphone);
  EXPECT_EQ(trackInfo(both, passage(anonymous("1"), 0, 1))->kind, TrackKind::systemAudio);
  const auto systemOnly = testing::recording({}, {testing::systemTrack()});
  EXPECT_EQ(trackInfo(systemOnly, passage(them, 0, 1, "x", TrackKind::microphone)), nullptr);
  EXPECT_EQ(trackInfo(testing::recording({}, {}), passage(me, 0, 1)), nullptr);
}

TEST(TranscriptSpeakers, MarksASpeakerMixed) {
  auto transcript = testing::recording({passage(anonymous("1"), 0, 1)});
  markSpeakerMixed(transcript, anonymous("1"));
  EXPECT_EQ(transcript.mixedSpeakerKeys, (SpeakerKeySet{"1"}));
  EXPECT_FALSE(transcript.speakerEmbeddings);
  EXPECT_FALSE(transcript.confirmedSpeakers);
  EXPECT_TRUE(isSpeakerMixed(transcript, anonymous("1")));

  transcript.speakerEmbeddings = std::map<std::string, std::vector<float>>{{"2", {1}}, {"3", {1}}};
  transcript.confirmedSpeakers = SpeakerKeySet{"2"};
  markSpeakerMixed(transcript, anonymous("2"));
  EXPECT_EQ(transcript.speakerEmbeddings->size(), 1U);
  EXPECT_TRUE(transcript.confirmedSpeakers->empty());
  EXPECT_EQ(transcript.mixedSpeakerKeys, (SpeakerKeySet{"1", "2"}));
  EXPECT_FALSE(isSpeakerMixed(transcript, anonymous("3")));
}

TEST(TranscriptSpeakers, ChecksThePassageTheCallerSaw) {
  const auto transcript = testing::recording({passage(anonymous("1"), 0, 1, "hello")});
  EXPECT_NO_THROW(validatePassage(transcript, 0, transcript.segments[0]));
  for (const std::int64_t index : {-1, 1}) {
    EXPECT_THROW(validatePassage(transcript, index, transcript.segments[0]), TessarynError);
  }
  Segment edited = transcript.segments[0];
  edited.confidence = 0.9;
  try {
    validatePassage(transcript, 0, edited);
    FAIL();
  } catch (const TessarynError& error) {
    EXPECT_EQ(error.message(), "This passage changed. Reload the transcript before editing it.");
  }
}

TEST(PassageOverlapIndex, AnswersForOtherPassagesOfTheSameTrack) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const auto transcript = testing::recording({passage(them, 0, 100), passage(them, 10, 12), passage(me, 20, 30),
                                              passage(them, 50, 60), passage(them, nan, 70), passage(them, 120, 130)},
                                             {testing::microphoneTrack(), testing::systemTrack()});
  const PassageOverlapIndex index(transcript);
  EXPECT_TRUE(index.overlapsOther(TrackKind::systemAudio, 5, 99, 101));    // the long first passage
  EXPECT_FALSE(index.overlapsOther(TrackKind::systemAudio, 5, 100, 120));  // touching is not overlapping
  EXPECT_FALSE(index.overlapsOther(TrackKind::systemAudio, 0, 100, 119));
  EXPECT_TRUE(index.overlapsOther(TrackKind::microphone, 0, 25, 26));
  EXPECT_FALSE(index.overlapsOther(TrackKind::microphone, 2, 25, 26));   // itself
  EXPECT_FALSE(index.overlapsOther(TrackKind::systemAudio, 0, 65, 69));  // only the passage without a start
  std::vector<std::int64_t> visited;
  index.forEachOverlapping(TrackKind::systemAudio, 0, 0, 100, [&](std::int64_t other) {
    visited.push_back(other);
    return true;
  });
  EXPECT_EQ(visited, (std::vector<std::int64_t>{1, 3}));  // not the passage whose start is not a number
  EXPECT_EQ(index.trackOf(2)->kind, TrackKind::microphone);
  EXPECT_EQ(index.trackOf(6), nullptr);
}

}  // namespace
}  // namespace tessaryn
