#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "support/library/memory_transcript_store.hpp"
#include "support/temporary_folder.hpp"
#include "support/wire_round_trip.hpp"
#include "tessaryn/library/model/track_result.hpp"
#include "tessaryn/library/model/transcript_summary.hpp"
#include "tessaryn/library/model/transcription_options.hpp"
#include "tessaryn/library/model/transcription_progress.hpp"
#include "transcript_fixture.hpp"

namespace tessaryn {
namespace {

using testing::dateAt;

TEST(SpeakerDisplayName, NamesEachCase) {
  EXPECT_EQ(displayName(speaker::Me{}), "Me");
  EXPECT_EQ(displayName(speaker::Them{}), "Them");
  EXPECT_EQ(displayName(speaker::Anonymous{"2"}), "Speaker 2");
  EXPECT_EQ(displayName(speaker::Named{"Ada"}), "Ada");
  EXPECT_EQ(displayName(speaker::Named{""}), "");
}

TEST(ParticipantParsing, SplitsNamesFromAddresses) {
  struct Case {
    std::string_view text;
    std::optional<Participant> expected;
  };
  const Case cases[] = {
      {"  Ada Lovelace <ada@example.com>\n", Participant{"Ada Lovelace", "ada@example.com", true}},
      {"Ada <>", Participant{"Ada", std::nullopt, true}},
      {"<ada@example.com>", Participant{"ada@example.com", "ada@example.com", true}},
      {"ada@example.com", Participant{"ada@example.com", "ada@example.com", true}},
      {"mail me @ home", Participant{"mail me @ home", std::nullopt, true}},
      {"Ada <ada@example.com> later", Participant{"Ada <ada@example.com> later", std::nullopt, true}},
      {"a <b> <c@d>", Participant{"a <b>", "c@d", true}},  // split at the last "<"
      {"Grace", Participant{"Grace", std::nullopt, true}},
      {"<>", std::nullopt},
      {" \t\n", std::nullopt},
  };
  for (const Case& entry : cases) EXPECT_EQ(Participant::parsing(entry.text, true), entry.expected) << entry.text;
  EXPECT_EQ(Participant::parsing("Grace", false), (Participant{"Grace", std::nullopt, false}));
}

Transcript meeting() {
  Transcript transcript;
  transcript.startedAt = dateAt("2024-05-01T09:00:00Z");
  return transcript;
}

TEST(TranscriptSummary, IsDerivedFromTheTranscript) {
  const Transcript transcript = testing::fullTranscript();
  const TranscriptSummary row = TranscriptSummary::of(transcript);
  EXPECT_EQ(row.id, transcript.id);
  EXPECT_EQ(row.title, transcript.title);
  EXPECT_EQ(row.startedAt, transcript.startedAt);
  EXPECT_EQ(row.duration, 1800.125);
  EXPECT_EQ(row.segmentCount, 2);
  EXPECT_TRUE(row.exported);
  EXPECT_EQ(row.source, "agent-codex");
  EXPECT_EQ(row.agentProvider, "codex");
  EXPECT_EQ(row.conversationID, "thread-7");
  EXPECT_TRUE(row.chatHierarchy.has_value());
  EXPECT_EQ(row.chatHierarchy, transcript.agentProvenance ? transcript.agentProvenance->hierarchy : std::nullopt);

  Transcript early = meeting();
  early.endedAt = early.startedAt - 5;
  EXPECT_EQ(TranscriptSummary::of(early).duration, -5);
  const TranscriptSummary plain = TranscriptSummary::of(meeting());
  EXPECT_FALSE(plain.duration || plain.agentProvider || plain.conversationID || plain.chatHierarchy);
  EXPECT_FALSE(plain.exported);
}

TEST(TranscriptSummary, TellsAgentChatsAndNamesTheirSource) {
  struct Case {
    std::optional<std::string> provider;
    std::optional<std::string> source;
    bool isAgentChat;
    std::string_view label;
  };
  const Case cases[] = {
      {"claude-code", std::nullopt, true, "Claude Code"},
      {"claude", std::nullopt, true, "Claude account export"},
      {"chatgpt", std::nullopt, true, "ChatGPT account export"},
      {"codex", std::nullopt, true, "Codex"},
      {"grok", std::nullopt, true, "Grok"},
      {"copilot", std::nullopt, true, "GitHub Copilot (VS Code)"},
      {"copilot-cli", "agent-copilot-cli", true, "GitHub Copilot CLI"},
      {"Codex", "imported-file", true, "imported-file"},
      {"someone-else", std::nullopt, true, "Recorded meeting"},
      {std::nullopt, "agent-claude-code", true, "agent-claude-code"},
      {std::nullopt, "AGENT-claude-code", false, "AGENT-claude-code"},
      {std::nullopt, std::nullopt, false, "Recorded meeting"},
  };
  for (const Case& entry : cases) {
    TranscriptSummary row;
    row.agentProvider = entry.provider;
    row.source = entry.source;
    EXPECT_EQ(row.isAgentChat(), entry.isAgentChat) << entry.label;
    EXPECT_EQ(row.sourceDisplayName(), entry.label);
  }
  TranscriptSummary row;
  EXPECT_EQ(row.resolvedSource(), "tessaryn");
  row.source = "subtitles";
  EXPECT_EQ(row.resolvedSource(), "subtitles");
}

TEST(TranscriptProcessing, IsNeededWhileAudioRemainsOrSpeakersAreAskedForOrNothingIsTranscribed) {
  Transcript transcript = meeting();
  EXPECT_TRUE(transcript.needsProcessing());  // no passages yet

  transcript.segments.push_back(Segment{});
  EXPECT_FALSE(transcript.needsProcessing());  // audio gone, passages kept: straight to export
  transcript.tracks = {TrackInfo{TrackKind::microphone, std::nullopt, 10, 0},
                       TrackInfo{TrackKind::systemAudio, "system.wav", 10, 0}};
  EXPECT_TRUE(transcript.needsProcessing());
  transcript.tracks[1].fileName.reset();
  transcript.speakerReprocessingRequested = false;
  EXPECT_FALSE(transcript.needsProcessing());
  transcript.speakerReprocessingRequested = true;
  EXPECT_TRUE(transcript.needsProcessing());
}

TEST(TrackResult, BecomesATrackNamedByItsKind) {
  const Date started = dateAt("2024-05-01T09:00:00Z");
  const TrackResult system{TrackKind::systemAudio, "/elsewhere/any-name.caf", 61.5, started + 0.25};
  EXPECT_EQ(system.trackInfo(started), (TrackInfo{TrackKind::systemAudio, "system.wav", 61.5, 0.25}));
  const TrackResult microphone{TrackKind::microphone, "/tmp/x.wav", 3, started - 1};
  EXPECT_EQ(microphone.trackInfo(started), (TrackInfo{TrackKind::microphone, "mic.wav", 3, -1}));
}

TEST(TranscriptStore, TotalSessionBytesSumsTheListedRecordings) {
  testing::TemporaryFolder folder("model-store");
  testing::MemoryTranscriptStore store(folder.path());
  EXPECT_EQ(store.totalSessionBytes(), 0);

  Transcript first = meeting();
  first.id = Uuid::random();
  Transcript second = meeting();
  second.id = Uuid::random();
  store.save(first);
  store.save(second);
  EXPECT_EQ(store.totalSessionBytes(), 0);  // rows without session folders

  testing::writeFixtureFile(store.sessionDirectory(first.id) / "mic.wav", std::string(1000, 'a'));
  testing::writeFixtureFile(store.sessionDirectory(second.id) / "system.wav", std::string(24, 'b'));
  EXPECT_EQ(store.totalSessionBytes(), 1024);

  store.failingSessionBytes.insert(second.id);
  EXPECT_THROW(store.totalSessionBytes(), TessarynError);
}

TEST(TranscriptionOptions, NeedHintsAndMayLackALanguage) {
  EXPECT_EQ(ActivityWire::encode(TranscriptionOptions{}), R"({"vocabularyHints":[]})");
  EXPECT_EQ(testing::expectWireRoundTrip<TranscriptionOptions>(R"({"vocabularyHints":["Tessaryn"]})").language,
            std::nullopt);
  testing::expectWireRoundTrip<TranscriptionOptions>(R"({"language":"en-GB","vocabularyHints":[]})");
  EXPECT_TRUE(testing::failsToDecode<TranscriptionOptions>(R"({"language":"en"})"));
}

TranscriptionProgress progressThrough(double processedThrough, bool complete,
                                      std::vector<EngineSegment> segments = {}) {
  return TranscriptionProgress{std::move(segments), processedThrough, complete};
}

EngineSegment passage(double start, double end, std::optional<std::vector<WordTiming>> words = std::nullopt) {
  return EngineSegment{start, end, "words", std::nullopt, std::move(words)};
}

TEST(TranscriptionProgress, IsValidOnlyWithinTheTrackAndItsOwnStretch) {
  constexpr double duration = 60;
  EXPECT_TRUE(progressThrough(60.0005, true).isValid(duration));
  EXPECT_FALSE(progressThrough(59.998, true).isValid(duration));
  EXPECT_TRUE(progressThrough(59.998, false).isValid(duration));
  EXPECT_FALSE(progressThrough(60.002, false).isValid(duration));
  EXPECT_TRUE(progressThrough(-0.0, false).isValid(duration));
  EXPECT_FALSE(progressThrough(std::nan(""), false).isValid(duration));
  EXPECT_FALSE(progressThrough(30, false).isValid(std::nan("")));

  EXPECT_TRUE(progressThrough(30, false, {passage(0, 30.0005)}).isValid(duration));
  EXPECT_FALSE(progressThrough(30, false, {passage(0, 30.002)}).isValid(duration));
  EXPECT_FALSE(progressThrough(30, false, {passage(-0.0001, 1)}).isValid(duration));
  EXPECT_FALSE(progressThrough(30, false, {passage(5, 4)}).isValid(duration));

  EXPECT_TRUE(progressThrough(30, false, {passage(10, 12, {{{"a", 9.9991, 10.5}}})}).isValid(duration));
  EXPECT_FALSE(progressThrough(30, false, {passage(10, 12, {{{"a", 9.998, 10.5}}})}).isValid(duration));
  EXPECT_FALSE(progressThrough(30, false, {passage(10, 12, {{{"a", 11, 10.5}}})}).isValid(duration));
  EXPECT_FALSE(progressThrough(30, false, {passage(10, 12, {{{"a", 11, 12.002}}})}).isValid(duration));
}

}  // namespace
}  // namespace tessaryn
