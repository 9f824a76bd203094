#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "speakers_fixture.hpp"
#include "support/library/speakers/interfering_clock.hpp"
#include "support/library/speakers/memory_profile_store.hpp"
#include "support/library/speakers/scripted_sample_extractor.hpp"
#include "support/present.hpp"
#include "support/temporary_folder.hpp"
#include "support/wav_fixture.hpp"
#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/audio/wav_info.hpp"
#include "tessaryn/library/speakers/fingerprints/passage_fingerprints.hpp"
#include "tessaryn/library/speakers/review/voice_snippet_review.hpp"

namespace tessaryn {
namespace {

using testing::anonymous;
using testing::axis;
using testing::named;
using testing::passage;
using testing::present;
using testing::refusalOf;
using testing::them;
using Quality = PassageFingerprint::Window::Quality;

constexpr std::size_t dimensions = 64;

/// A distinct unit direction for each passage, so that no two passages sound alike.
std::vector<float> voiceOf(std::size_t passageIndex) { return axis({passageIndex % dimensions}, dimensions); }

class VoiceClips : public testing::SavedRecordingsTest {
 protected:
  VoiceClips() {
    // Each passage sounds like its own voice, cleanly.
    script = [](const testing::SampleCall& call) {
      return testing::cleanAnalysis(voiceOf(static_cast<std::size_t>(call.start / 10)), call.end - call.start);
    };
  }

  /// Saves a recording with `audioSeconds` of system audio in its session folder, by default a
  /// second more than its passages take.
  Transcript saved(std::vector<Segment> passages, std::optional<double> audioSeconds = std::nullopt,
                   std::vector<TrackInfo> tracks = {testing::systemTrack()}) {
    if (!audioSeconds) {
      audioSeconds = 1;
      for (const auto& segment : passages) audioSeconds = std::max(*audioSeconds, segment.end + 1);
    }
    Transcript transcript = testing::recording(std::move(passages), std::move(tracks));
    testing::writeFixtureFile(
        store.sessionDirectory(transcript.id) / "system.wav",
        testing::speechWAV(testing::rampSamples(static_cast<std::size_t>(*audioSeconds * 16000))));
    store.save(transcript);
    return transcript;
  }

  /// Five-second passages of `speakers` voices in turn, ten seconds apart.
  std::vector<Segment> passagesOf(std::size_t count, std::size_t speakers = 1) {
    std::vector<Segment> passages;
    passages.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      const double start = static_cast<double>(i) * 10.0;
      passages.push_back(passage(anonymous(std::to_string(i % speakers + 1)), start, start + 5));
    }
    return passages;
  }

  std::filesystem::path clipFolder(const Uuid& id) const { return store.voiceSnippetsDirectory(id); }

  static VoiceSnippet pendingClipOf(const Transcript& transcript, std::size_t index) {
    const Segment& segment = transcript.segments[index];
    return VoiceSnippet{Uuid::random(),
                        static_cast<std::int64_t>(index),
                        segment,
                        voiceOf(index),
                        TrackKind::systemAudio,
                        0,
                        std::nullopt,
                        false};
  }

  VoiceSnippetReview clips{store, clock};
  Date now = testing::recordingStart() + 3600;
};

TEST_F(VoiceClips, CutsClipsOfClearPassages) {
  const auto transcript = saved(passagesOf(3));
  const auto made = clips.extractSnippets(transcript, extractor, std::nullopt, false, std::nullopt, {});
  ASSERT_EQ(made.size(), 3U);
  const VoiceSnippet& first = made[0];
  EXPECT_EQ(first.segmentIndex, 0);
  EXPECT_EQ(first.segment, transcript.segments[0]);
  EXPECT_EQ(first.track, TrackKind::systemAudio);
  EXPECT_TRUE(first.isPending());
  const auto file = clipFolder(transcript.id) / first.fileName();
  EXPECT_EQ(WAVInfo::read(file).duration, 5);
  EXPECT_EQ(std::filesystem::status(file).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(std::filesystem::status(clipFolder(transcript.id)).permissions(), std::filesystem::perms::owner_all);
  EXPECT_EQ(std::filesystem::status(root / "voice-snippets").permissions(), std::filesystem::perms::owner_all);
  EXPECT_EQ(store.load(transcript.id), transcript);  // extraction saves nothing
}

TEST_F(VoiceClips, TakesAPassageOfExactlyEightSecondsOnAShiftedTrack) {
  // Moved onto the track's clock, 0.3 to 8.3 measures a hair over eight seconds.
  const auto transcript = saved({passage(them, 0.3, 8.3)}, 20, {testing::systemTrack("system.wav", 0.1)});
  const auto made = clips.extractSnippets(transcript, extractor, std::nullopt, false, std::nullopt, {});
  ASSERT_EQ(made.size(), 1U);
  EXPECT_EQ(WAVInfo::read(clipFolder(transcript.id) / made[0].fileName()).frameCount, 8 * 16000);
}

TEST_F(VoiceClips, KeepsToThePendingLimit) {
  auto transcript = saved(passagesOf(30, 30));
  std::vector<VoiceSnippet> pending;
  pending.reserve(12);
  for (std::size_t i = 0; i < 12; ++i) pending.push_back(pendingClipOf(transcript, i));
  transcript.voiceSnippets = pending;
  EXPECT_TRUE(clips.extractSnippets(transcript, extractor, std::nullopt, true, std::nullopt, {}).empty());
  EXPECT_TRUE(extractor.calls.empty());
  EXPECT_EQ(clips.extractSnippets(transcript, extractor, std::nullopt, false, std::nullopt, {}).size(), 12U);
  EXPECT_EQ(clips.extractSnippets(transcript, extractor, std::nullopt, false, anonymous("20"), {}).size(), 1U);
  pending.resize(3);
  transcript.voiceSnippets = pending;
  EXPECT_EQ(clips.extractSnippets(transcript, extractor, std::nullopt, true, std::nullopt, {}).size(), 6U);
  pending = std::vector<VoiceSnippet>(8, pendingClipOf(transcript, 0));
  transcript.voiceSnippets = pending;
  EXPECT_EQ(clips.extractSnippets(transcript, extractor, std::nullopt, true, std::nullopt, {}).size(), 4U);
}

TEST_F(VoiceClips, ScreensWithinTheAnalysisBudget) {
  const auto transcript = saved(passagesOf(40, 40));
  const auto made = clips.extractSnippets(transcript, extractor, std::nullopt, false, std::nullopt, {});
  EXPECT_EQ(extractor.calls.size(), 36U);  // 48 less the twelve clips of the run
  EXPECT_EQ(made.size(), 12U);
  for (const auto& clip : made) EXPECT_LT(clip.segmentIndex, 36);
}

TEST_F(VoiceClips, ListensToAFingerprintedPassageBeforeClippingIt) {
  auto transcript = saved(passagesOf(2, 2));
  std::vector<PassageFingerprint> fingerprints;
  for (std::size_t i = 0; i < 2; ++i) {
    const Segment& segment = transcript.segments[i];
    fingerprints.push_back({static_cast<std::int64_t>(i),
                            segment,
                            TrackKind::systemAudio,
                            0,
                            {{segment.start, segment.end, Quality::clean, voiceOf(i), 5.0}}});
  }
  transcript.passageFingerprints = makeFingerprintCollection({}, fingerprints);
  script = [](const testing::SampleCall& call) {
    // The first passage turns out to hold a second voice.
    if (call.start == 0) return SpeakerSampleAnalysis{voiceOf(0), 5, 0, 2, 0};
    return testing::cleanAnalysis(voiceOf(1), 5);
  };
  const auto made = clips.extractSnippets(transcript, extractor, std::nullopt, false, std::nullopt, {});
  EXPECT_EQ(extractor.calls.size(), 2U);
  ASSERT_EQ(made.size(), 1U);
  EXPECT_EQ(made[0].segmentIndex, 1);
}

TEST_F(VoiceClips, SkipsSamplesLikeAClipOfTheSameVoice) {
  auto transcript = saved(passagesOf(4, 2));
  script = [](const testing::SampleCall&) { return testing::cleanAnalysis(voiceOf(0), 5); };  // all alike
  const auto made = clips.extractSnippets(transcript, extractor, std::nullopt, false, std::nullopt, {});
  ASSERT_EQ(made.size(), 2U);  // one of each voice: a like sample of another voice only loses its bonus
  EXPECT_NE(made[0].segment.speaker, made[1].segment.speaker);

  // Finding more of one chosen voice keeps alike samples.
  transcript.voiceSnippets = made;
  const auto more = clips.extractSnippets(transcript, extractor, std::nullopt, true, anonymous("1"), {});
  ASSERT_EQ(more.size(), 1U);
  EXPECT_EQ(more[0].segment.speaker, anonymous("1"));
  EXPECT_NE(more[0].segmentIndex, made[0].segmentIndex);
}

TEST_F(VoiceClips, RemovesItsAudioWhenItFails) {
  // The third passage lies beyond the end of the audio, so its clip cannot be written.
  const auto transcript = saved(passagesOf(3), 22);
  try {
    clips.extractSnippets(transcript, extractor, std::nullopt, false, std::nullopt, {});
    FAIL();
  } catch (const TessarynError& error) {
    EXPECT_EQ(error.kind(), TessarynError::Kind::invalidAudio);
  }
  EXPECT_TRUE(std::filesystem::is_empty(clipFolder(transcript.id)));

  std::stop_source stop;
  extractor.onCall = [&] { stop.request_stop(); };
  EXPECT_THROW(
      clips.extractSnippets(saved(passagesOf(3)), extractor, std::nullopt, false, std::nullopt, stop.get_token()),
      Cancelled);
  clips.deleteClipFiles({pendingClipOf(transcript, 0)}, transcript.id);  // gone already: no error
}

TEST_F(VoiceClips, FindsVoicesOnceWithinRetention) {
  const auto transcript = saved(passagesOf(3, 3));
  EXPECT_EQ(clips.findVoices(transcript.id, extractor, 90, now, {}), 3);
  const auto stored = store.load(transcript.id);
  ASSERT_EQ(present(stored.voiceSnippets).size(), 3U);
  for (const auto& clip : present(stored.voiceSnippets))
    EXPECT_TRUE(std::filesystem::exists(clipFolder(transcript.id) / clip.fileName()));
  extractor.calls.clear();
  EXPECT_EQ(clips.findVoices(transcript.id, extractor, 90, now, {}), 0);  // it has its list
  EXPECT_TRUE(extractor.calls.empty());

  // A retention below one day counts as one day; exactly a day old is beyond it.
  const auto older = saved(passagesOf(3, 3));
  EXPECT_EQ(clips.findVoices(older.id, extractor, 0, testing::recordingStart() + 86400, {}), 0);
  EXPECT_FALSE(store.load(older.id).voiceSnippets);
}

TEST_F(VoiceClips, StoresAnEmptyListWhenNoAudioRemains) {
  auto transcript = saved(passagesOf(2));
  std::filesystem::remove(store.sessionDirectory(transcript.id) / "system.wav");
  EXPECT_EQ(clips.findVoices(transcript.id, extractor, 90, now, {}), 0);
  EXPECT_EQ(store.load(transcript.id).voiceSnippets, std::vector<VoiceSnippet>{});
}

TEST_F(VoiceClips, FindsNothingOverAnotherWritersChange) {
  const auto transcript = saved(passagesOf(3, 3));
  extractor.onCall = [&] {
    Transcript other = store.load(transcript.id);
    other.title = "Renamed elsewhere";
    store.save(other);
    extractor.onCall = nullptr;
  };
  EXPECT_EQ(refusalOf([&] { clips.findVoices(transcript.id, extractor, 90, now, {}); }),
            "The recording changed while finding voices. Try again.");
  EXPECT_TRUE(std::filesystem::is_empty(clipFolder(transcript.id)));
  EXPECT_EQ(store.load(transcript.id).title, "Renamed elsewhere");
}

TEST_F(VoiceClips, FindsMoreSamplesWhileThereIsRoom) {
  auto transcript = saved(passagesOf(20, 20));
  std::vector<VoiceSnippet> pending;
  pending.reserve(11);
  for (std::size_t i = 0; i < 11; ++i) pending.push_back(pendingClipOf(transcript, i));
  transcript.voiceSnippets = pending;
  store.save(transcript);
  EXPECT_EQ(clips.findMoreSamples(transcript.id, extractor, std::nullopt, 90, now, {}), 1);
  EXPECT_EQ(present(store.load(transcript.id).voiceSnippets).size(), 12U);
  extractor.calls.clear();
  EXPECT_EQ(refusalOf([&] { clips.findMoreSamples(transcript.id, extractor, std::nullopt, 90, now, {}); }),
            "Review or dismiss some of this recording's 12 samples before finding more.");
  EXPECT_TRUE(extractor.calls.empty());
  EXPECT_EQ(refusalOf([&] { clips.findMoreSamples(transcript.id, extractor, std::nullopt, 1, now + 86400, {}); }),
            "The recording's voice fingerprints have expired.");
}

TEST_F(VoiceClips, FindsMoreOfOneSpeakerOnly) {
  const auto transcript = saved(passagesOf(6, 2));
  EXPECT_EQ(clips.findMoreSamples(transcript.id, extractor, anonymous("2"), 90, now, {}), 1);
  const auto stored = store.load(transcript.id);
  EXPECT_EQ(present(stored.voiceSnippets).at(0).segment.speaker, anonymous("2"));
  std::filesystem::remove(store.sessionDirectory(transcript.id) / "system.wav");
  EXPECT_EQ(refusalOf([&] { clips.findMoreSamples(transcript.id, extractor, std::nullopt, 90, now, {}); }),
            "The original audio is no longer available. Existing clips can still be reviewed; fingerprints cannot "
            "recreate audio.");
}

class NamingClips : public VoiceClips {
 protected:
  NamingClips() {
    transcript = saved({passage(anonymous("1"), 0, 5), passage(anonymous("2"), 10, 15)});
    made = clips.findVoices(transcript.id, extractor, 90, now, {});
    transcript = store.load(transcript.id);
    clip = present(transcript.voiceSnippets).at(0);
  }

  std::string nameRefusal(const char* name, bool teach = false, Date at = testing::recordingStart() + 3600) {
    return refusalOf([&] { clips.nameClip(transcript.id, clip.id, name, teach, profiles, 90, at, false); });
  }

  Transcript transcript;
  std::int64_t made = 0;
  VoiceSnippet clip;
};

TEST_F(NamingClips, NamesThePassageTeachesTheVoiceAndDropsTheAudio) {
  ASSERT_EQ(made, 2);
  const auto taught = clips.nameClip(transcript.id, clip.id, " Ada ", true, profiles, 90, now, false);
  ASSERT_TRUE(taught);
  const SpeakerProfile& ada = present(taught);
  EXPECT_EQ(ada.name, "Ada");
  ASSERT_EQ(ada.embeddings.size(), 1U);
  EXPECT_EQ(ada.embeddings[0].enrollmentID, clip.id);
  EXPECT_EQ(ada.embeddings[0].sourceTranscriptID, transcript.id);
  EXPECT_EQ(profiles.saved.size(), 1U);

  const auto stored = store.load(transcript.id);
  EXPECT_EQ(stored.segments[static_cast<std::size_t>(clip.segmentIndex)].speaker, named("Ada"));
  const auto& namedClip = *std::ranges::find(present(stored.voiceSnippets), clip.id, &VoiceSnippet::id);
  EXPECT_EQ(namedClip.name, "Ada");
  EXPECT_FALSE(std::filesystem::exists(clipFolder(transcript.id) / clip.fileName()));

  // A named clip cannot be named again, but it can still be dismissed.
  EXPECT_EQ(nameRefusal("Bo"), "This passage changed. Dismiss this clip and review the recording.");
  clips.dismissClip(transcript.id, clip.id);
  const auto dismissed = store.load(transcript.id);
  EXPECT_TRUE(std::ranges::find(present(dismissed.voiceSnippets), clip.id, &VoiceSnippet::id)->dismissed);
}

TEST_F(NamingClips, UsesTheSavedNameAndSavesNoProfileWithoutTeaching) {
  profiles.saved = {testing::profileOf("Ada Lovelace", {axis({5}, dimensions)})};
  EXPECT_FALSE(clips.nameClip(transcript.id, clip.id, "ada lovelace", false, profiles, 90, now, false));
  EXPECT_EQ(profiles.saves, 0);
  const auto stored = store.load(transcript.id);
  EXPECT_EQ(stored.segments[static_cast<std::size_t>(clip.segmentIndex)].speaker, named("Ada Lovelace"));
  EXPECT_EQ(std::ranges::find(present(stored.voiceSnippets), clip.id, &VoiceSnippet::id)->name, "Ada Lovelace");
}

TEST_F(NamingClips, RefusesWhatCanNoLongerBeNamed) {
  EXPECT_EQ(nameRefusal("Ada", false, testing::recordingStart() + 91 * 86400.0),
            "This review clip has expired. Its transcript labels and taught profiles are kept.");
  EXPECT_EQ(nameRefusal("\n "), "Enter or choose a name.");
  EXPECT_EQ(refusalOf([&] { clips.nameClip(transcript.id, Uuid::random(), "Ada", false, profiles, 90, now, false); }),
            "This passage changed. Dismiss this clip and review the recording.");

  std::filesystem::remove(clipFolder(transcript.id) / clip.fileName());
  EXPECT_EQ(nameRefusal("Ada", true), "The review clip is missing. Keep the name without teaching this voice.");
  profiles.saved = {testing::profileOf("Bob", {clip.vector})};
  EXPECT_EQ(nameRefusal("Ada", false), "");  // without teaching the saved voices do not matter
}

TEST_F(NamingClips, RefusesAChangedPassageOrTrack) {
  const auto change = [&](const std::function<void(Transcript&)>& edit) {
    Transcript changed = store.load(transcript.id);
    edit(changed);
    store.save(changed);
  };
  change([&](Transcript& t) { t.tracks[0].startOffset = 0.5; });
  EXPECT_EQ(nameRefusal("Ada"), "This passage changed. Dismiss this clip and review the recording.");
  change([&](Transcript& t) {
    t.tracks[0].startOffset = 0;
    t.segments.push_back(passage(them, 4, 6));
  });
  EXPECT_EQ(nameRefusal("Ada"), "This passage now overlaps another voice. Dismiss the clip.");
}

TEST_F(NamingClips, PassesTheTrainingPolicysAnswerOn) {
  profiles.saved = {testing::profileOf("Bob", {clip.vector})};
  EXPECT_EQ(nameRefusal("Ada", true),
            "This clip strongly matches Bob. You can save the name without adding this clip to a voice fingerprint.");
  EXPECT_EQ(store.load(transcript.id), transcript);
}

TEST_F(NamingClips, KeepsTheClipWhenTheRecordingChangesAfterTheRename) {
  // Another writer removes the clips once the passage carries its new name.
  clock.onNow = [&] {
    Transcript stored = store.load(transcript.id);
    if (stored.segments[static_cast<std::size_t>(clip.segmentIndex)].speaker != named("Ada")) return;
    present(stored.voiceSnippets).clear();
    store.save(stored);
    clock.onNow = nullptr;
  };
  EXPECT_EQ(nameRefusal("Ada", true), "The recording changed. The clip is kept for review.");
  EXPECT_EQ(profiles.saved.size(), 1U);  // the taught profile stays
  EXPECT_TRUE(std::filesystem::exists(clipFolder(transcript.id) / clip.fileName()));
}

TEST_F(NamingClips, NamesTheClipByItsIdWhereverItMoved) {
  // Before the rename another writer puts a clip ahead of this one in the list.
  const VoiceSnippet newcomer = pendingClipOf(transcript, 1);
  clock.onNow = [&] {
    Transcript stored = store.load(transcript.id);
    auto& list = present(stored.voiceSnippets);
    list.insert(list.begin(), newcomer);
    store.save(stored);
    clock.onNow = nullptr;
  };
  EXPECT_FALSE(clips.nameClip(transcript.id, clip.id, "Ada", false, profiles, 90, now, false));
  const auto renamed = store.load(transcript.id);
  const auto& stored = present(renamed.voiceSnippets);
  EXPECT_EQ(std::ranges::find(stored, clip.id, &VoiceSnippet::id)->name, "Ada");
  EXPECT_FALSE(std::ranges::find(stored, newcomer.id, &VoiceSnippet::id)->name);
}

TEST_F(NamingClips, DismissesAClipAndItsAudio) {
  clips.dismissClip(transcript.id, Uuid::random());
  EXPECT_EQ(store.load(transcript.id), transcript);
  clips.dismissClip(transcript.id, clip.id);
  const auto stored = store.load(transcript.id);
  EXPECT_TRUE(present(stored.voiceSnippets).at(0).dismissed);
  EXPECT_FALSE(present(stored.voiceSnippets).at(0).name);
  EXPECT_FALSE(std::filesystem::exists(clipFolder(transcript.id) / clip.fileName()));
  EXPECT_EQ(nameRefusal("Ada"), "This passage changed. Dismiss this clip and review the recording.");
}

TEST(VoiceClipOrder, PrefersNewVoicesAndUnlikeSamples) {
  const auto candidate = [](std::int64_t index, Speaker speaker, std::vector<float> vector, double score) {
    return VoiceSampleSelection::Candidate{index,
                                           passage(std::move(speaker), 0, 5),
                                           testing::systemTrack(),
                                           "system.wav",
                                           SpeakerSampleAnalysis{std::move(vector), 5, 0, 1, 0},
                                           true,
                                           score};
  };
  const VoiceSnippet clip{Uuid::random(), 9,    passage(anonymous("1"), 0, 5), axis({0}), TrackKind::systemAudio, 0,
                          std::nullopt,   false};
  std::vector<VoiceSampleSelection::Candidate> pool{
      candidate(3, anonymous("1"), axis({0}), 5), candidate(2, anonymous("2"), axis({0}), 1),
      candidate(1, anonymous("1"), axis({1}), 1), candidate(0, anonymous("2"), axis({1}), 1)};
  EXPECT_EQ(VoiceSnippetReview::reviewPriority(pool[0], {}), 5 + 4 + 2);
  EXPECT_EQ(VoiceSnippetReview::reviewPriority(pool[0], {clip}), 5);
  EXPECT_EQ(VoiceSnippetReview::reviewPriority(pool[1], {clip}), 1 + 2);
  VoiceSnippetReview::orderForReview(pool, {clip});
  std::vector<std::int64_t> order;
  order.reserve(pool.size());
  for (const auto& entry : pool) order.push_back(entry.index);
  EXPECT_EQ(order, (std::vector<std::int64_t>{0, 1, 3, 2}));  // 7, 5 and 5 (the lower index first), 3
}

}  // namespace
}  // namespace tessaryn
