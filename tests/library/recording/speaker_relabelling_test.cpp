#include "tessaryn/library/recording/speaker_relabelling.hpp"

#include <gtest/gtest.h>

#include "recording_fixture.hpp"
#include "support/library/speakers/memory_profile_store.hpp"
#include "support/library/speakers/scripted_sample_extractor.hpp"
#include "support/present.hpp"

namespace tessaryn {
namespace {

Segment anonymous(std::string label, double start) {
  Segment segment;
  segment.speaker = speaker::Anonymous{std::move(label)};
  segment.start = start;
  segment.end = start + 2;
  segment.text = "something said";
  return segment;
}

SpeakerProfile profileOf(const std::string& name, std::vector<float> vector) {
  SpeakerProfile profile = SpeakerProfile::created(name, Date());
  profile.learn(vector, std::nullopt, std::nullopt, Date());
  return profile;
}

class SpeakerRelabellingTest : public testing::RecordingFixture {
 protected:
  SpeakerRelabellingTest() {
    profiles = std::make_shared<testing::MemoryProfileStore>(
        std::vector{profileOf("Grace", {1, 0, 0}), profileOf("Linus", {0, 1, 0})});
    pipeline->settings.speakerProfileStore = profiles;
  }

  Transcript meeting() {
    Transcript transcript = savedRecording(12, 0);
    transcript.segments = {anonymous("1", 0), anonymous("2", 3), anonymous("1", 6)};
    transcript.speakerEmbeddings = std::map<std::string, std::vector<float>>{{"1", {0.99F, 0.1F, 0}}, {"2", {0, 0, 1}}};
    store->save(transcript);
    return transcript;
  }

  std::shared_ptr<testing::MemoryProfileStore> profiles;
};

TEST_F(SpeakerRelabellingTest, NamesGroupsWhoseVoiceIsSaved) {
  const Transcript transcript = meeting();
  const SpeakerRelabelReport dry = relabelSpeakers(*pipeline, transcript.id, true);
  EXPECT_EQ(dry.relabeledCount, 1);
  EXPECT_EQ(store->load(transcript.id), transcript);

  const SpeakerRelabelReport report = relabelSpeakers(*pipeline, transcript.id, false);
  EXPECT_EQ(report.summary(), "Weekly sync: 1 speaker label updated");
  const Transcript saved = store->load(transcript.id);
  EXPECT_EQ(saved.segments[0].speaker, Speaker(speaker::Named{"Grace"}));
  EXPECT_EQ(saved.segments[2].speaker, Speaker(speaker::Named{"Grace"}));
  EXPECT_EQ(saved.segments[1].speaker, Speaker(speaker::Anonymous{"2"}));
  EXPECT_EQ(testing::present(saved.speakerNames).at("1"), "Grace");
  EXPECT_EQ(testing::present(saved.processingNotes).back(),
            "2026-03-05 14:07:09 Relabel: 1 speaker matched to known profiles");
  EXPECT_EQ(relabelSpeakers(*pipeline, transcript.id, false).summary(), "Weekly sync: no change");
}

TEST_F(SpeakerRelabellingTest, UsesVoiceDataOnlyWithinItsRetention) {
  const Transcript transcript = meeting();
  clock.advance(90 * 86400);
  EXPECT_EQ(relabelSpeakers(*pipeline, transcript.id, false).summary(), "Weekly sync: no voice data, needs audio");
  EXPECT_EQ(store->load(transcript.id), transcript);
}

TEST_F(SpeakerRelabellingTest, RefusesToOverwriteAChangedRecording) {
  const Transcript transcript = meeting();
  RecordingPipeline racing(store, engine, {}, {}, false, TimeZone::utc(), [&] {
    Transcript other = store->load(transcript.id);
    other.title = "Edited meanwhile";
    store->save(other);
    return clock.now();
  });
  racing.settings.speakerProfileStore = profiles;
  try {
    relabelSpeakers(racing, transcript.id, false);
    FAIL() << "no error";
  } catch (const TessarynError& error) {
    EXPECT_EQ(error.message(), "The recording changed during voice matching. Try again.");
  }
  EXPECT_EQ(store->load(transcript.id).segments, transcript.segments);
}

// Chats are relabelled like recordings; only a real run saves and exports, and only what changed.
TEST_F(SpeakerRelabellingTest, RelabelsEveryStoredTranscriptNewestFirst) {
  const Transcript older = meeting();
  clock.advance(60);
  Transcript chat = meeting();
  chat.source = "agent-codex";
  store->save(chat);
  clock.advance(60);
  const Transcript silent = savedRecording(12, 0);

  const std::vector<SpeakerRelabelReport> dry = relabelAllSpeakers(*pipeline, true);
  ASSERT_EQ(dry.size(), 3U);
  EXPECT_EQ(dry[0].id, silent.id);
  EXPECT_EQ(dry[1].id, chat.id);
  EXPECT_EQ(dry[2].id, older.id);
  EXPECT_EQ(dry[1].relabeledCount, 1);
  EXPECT_EQ(store->load(chat.id), chat);

  const std::vector<SpeakerRelabelReport> reports = relabelAllSpeakers(*pipeline, false);
  ASSERT_EQ(reports.size(), 3U);
  EXPECT_EQ(reports[0].relabeledCount, 0);
  for (const Transcript& changed : {chat, older}) {
    const Transcript saved = store->load(changed.id);
    EXPECT_EQ(testing::present(saved.speakerNames).at("1"), "Grace");
    EXPECT_EQ(saved.exports.size(), 1U);
  }
  EXPECT_TRUE(store->load(silent.id).exports.empty());
}

TEST_F(SpeakerRelabellingTest, RelabelsAndExportsEveryFinishedMeetingThatChanged) {
  const Transcript named = meeting();
  const Transcript leftAlone = meeting();
  Transcript chat = meeting();
  chat.source = "agent-codex";
  store->save(chat);
  testing::ScriptedSampleExtractor extractor([](const testing::SampleCall&) { return SpeakerSampleAnalysis{}; });
  const auto [updated, failed] = relabelMeetings(*pipeline, std::nullopt, extractor, {leftAlone.id});
  EXPECT_EQ(updated, 1);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(testing::present(store->load(named.id).speakerNames).at("1"), "Grace");
  EXPECT_EQ(store->load(named.id).exports.size(), 1U);
  EXPECT_EQ(store->load(leftAlone.id), leftAlone);
  EXPECT_EQ(store->load(chat.id), chat);
}

// The clip's voice is 0.9 like Grace and 0.3 like Linus: it clears the threshold (0.8) by its
// score and the margin (0.05) by far, but would fail had the two been passed the other way round,
// and a retention period read as either of them would match nothing.
TEST_F(SpeakerRelabellingTest, MatchesReviewClipsWithTheSettingsThresholdMarginAndRetention) {
  Transcript transcript = savedRecording(12, 0);
  Segment passage = anonymous("1", 1);
  passage.end = 6;
  transcript.segments = {passage};
  VoiceSnippet clip;
  clip.id = Uuid::random();
  clip.segment = passage;
  clip.vector = {0.9F, 0.3F, 0.316228F};
  transcript.voiceSnippets = std::vector{clip};
  store->save(transcript);
  testing::ScriptedSampleExtractor extractor([](const testing::SampleCall&) { return SpeakerSampleAnalysis{}; });

  const auto [updated, failed] = relabelMeetings(*pipeline, std::nullopt, extractor, {});
  EXPECT_EQ(updated, 1);
  EXPECT_EQ(failed, 0);
  const Transcript saved = store->load(transcript.id);
  EXPECT_EQ(saved.segments[0].speaker, Speaker(speaker::Named{"Grace"}));
  EXPECT_EQ(testing::present(saved.voiceSnippets).at(0).name, "Grace");
}

}  // namespace
}  // namespace tessaryn
