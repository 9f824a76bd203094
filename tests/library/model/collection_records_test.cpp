#include <gtest/gtest.h>

#include "support/wire_round_trip.hpp"
#include "tessaryn/library/model/agent_conversation.hpp"
#include "tessaryn/library/model/agent_transcript_collection_config.hpp"
#include "tessaryn/library/model/agent_transcript_provenance.hpp"
#include "tessaryn/library/model/unicode_escape_repair.hpp"

namespace tessaryn {
namespace {

using testing::expectWireRoundTrip;
using testing::failsToDecode;

TEST(AgentTranscriptProvider, HasARawValueAndADisplayNameEach) {
  const std::pair<std::string_view, std::string_view> expected[] = {{"claude-code", "Claude Code"},
                                                                    {"claude", "Claude account export"},
                                                                    {"chatgpt", "ChatGPT account export"},
                                                                    {"codex", "Codex"},
                                                                    {"grok", "Grok"},
                                                                    {"copilot", "GitHub Copilot (VS Code)"},
                                                                    {"copilot-cli", "GitHub Copilot CLI"}};
  ASSERT_EQ(std::size(expected), allAgentTranscriptProviders.size());
  for (std::size_t index = 0; index < std::size(expected); ++index) {
    const AgentTranscriptProvider provider = allAgentTranscriptProviders[index];
    EXPECT_EQ(rawValue(provider), expected[index].first);
    EXPECT_EQ(displayName(provider), expected[index].second);
    EXPECT_EQ(agentTranscriptProvider(expected[index].first), provider);
  }
  EXPECT_EQ(agentTranscriptProvider("Copilot"), std::nullopt);
  EXPECT_EQ(agentTranscriptProvider(""), std::nullopt);
}

constexpr std::string_view source =
    R"({"destinationPath":"\/home\/u\/Notes","enabled":true,"inputPath":"\/home\/u\/.claude","provider":"claude-code"})";

TEST(AgentTranscriptSource, NeedsFourKeysAndExportsUnlessKeptInTheStore) {
  AgentTranscriptSource decoded = expectWireRoundTrip<AgentTranscriptSource>(source);
  EXPECT_EQ(decoded.storage, std::nullopt);
  EXPECT_TRUE(decoded.exportsNotes());
  decoded.storage = TranscriptStorageMode::tessarynOnly;
  EXPECT_FALSE(decoded.exportsNotes());
  EXPECT_NE(decoded, TessarynJSON::decode<AgentTranscriptSource>(source));
  decoded.storage = TranscriptStorageMode::folderExport;
  EXPECT_TRUE(decoded.exportsNotes());
  expectWireRoundTrip<AgentTranscriptSource>(ActivityWire::encode(decoded));

  std::string unknownProvider(source);
  unknownProvider.replace(unknownProvider.find("claude-code"), 11, "Claude-Code");
  EXPECT_TRUE(failsToDecode<AgentTranscriptSource>(unknownProvider));
  EXPECT_TRUE(failsToDecode<AgentTranscriptSource>(R"({"enabled":true,"inputPath":"i","provider":"codex"})"));
  EXPECT_TRUE(failsToDecode<AgentTranscriptSource>(
      R"({"destinationPath":"d","enabled":true,"inputPath":"i","provider":"codex","storage":"cloud"})"));
}

TEST(AgentTranscriptCollectionConfig, NeedsEveryKey) {
  const std::string config = R"({"enabled":true,"intervalMinutes":30,"sources":[)" + std::string(source) + "]}";
  const auto decoded = expectWireRoundTrip<AgentTranscriptCollectionConfig>(config);
  EXPECT_EQ(providerNames(decoded.sources), std::vector<std::string>{"claude-code"});
  EXPECT_TRUE(failsToDecode<AgentTranscriptCollectionConfig>(R"({"enabled":true,"sources":[]})"));
  EXPECT_TRUE(failsToDecode<AgentTranscriptCollectionConfig>(R"({"intervalMinutes":1,"sources":[]})"));
}

TEST(AgentCollectionSchedule, WaitsAtLeastAMinuteAndOnlyForEnabledSources) {
  const Date after = Date::fromSecondsSince1970(1'700'000'000);
  AgentTranscriptSource enabled = TessarynJSON::decode<AgentTranscriptSource>(source);
  AgentTranscriptCollectionConfig config{{enabled}, true, 30};
  EXPECT_EQ(AgentCollectionSchedule::nextCollection(enabled, config, after), after + 1800);
  for (const std::int64_t interval : {0, -5}) {
    config.intervalMinutes = interval;
    EXPECT_EQ(AgentCollectionSchedule::nextCollection(enabled, config, after), after + 60);
  }
  config.enabled = false;
  EXPECT_EQ(AgentCollectionSchedule::nextCollection(enabled, config, after), std::nullopt);
  config.enabled = true;
  AgentTranscriptSource disabled = enabled;
  disabled.enabled = false;
  EXPECT_EQ(AgentCollectionSchedule::nextCollection(disabled, config, after), std::nullopt);
  AgentTranscriptSource withoutInput = enabled;
  withoutInput.inputPath.clear();
  EXPECT_EQ(AgentCollectionSchedule::nextCollection(withoutInput, config, after), std::nullopt);
}

TEST(AgentTranscriptProvenance, KeepsAnyProviderNameAndAnOptionalHierarchy) {
  const auto provenance = expectWireRoundTrip<AgentTranscriptProvenance>(
      R"({"conversationID":"c1","importedAt":"2024-05-01T09:00:00.000Z","provider":"someday-provider","revisionID":"r1"})");
  EXPECT_EQ(provenance.hierarchy, std::nullopt);
  expectWireRoundTrip<AgentTranscriptProvenance>(
      R"({"conversationID":"c1","hierarchy":{"kind":"subagent"},"importedAt":"2024-05-01T09:00:00.000Z",)"
      R"("provider":"codex","revisionID":"r1"})");
  EXPECT_TRUE(
      failsToDecode<AgentTranscriptProvenance>(R"({"conversationID":"c1","provider":"codex","revisionID":"r1"})"));
}

TEST(AgentConversation, BecomesOnePassagePerMessageNamedByItsRole) {
  AgentConversation conversation;
  conversation.messages = {{"user", "Hi"}, {"Import notice", "Repaired 1 escape."}};
  conversation.messageBlocks = {{AgentChatBlock{}}, {AgentChatBlock{}}};
  const std::vector<Segment> passages = conversation.segments();
  ASSERT_EQ(passages.size(), 2u);
  EXPECT_EQ(passages[0].speaker, Speaker(speaker::Named{"user"}));
  EXPECT_EQ(passages[1].text, "Repaired 1 escape.");
  EXPECT_EQ(passages[1].start, 0);
  EXPECT_FALSE(passages[0].agentBlocks || passages[0].agentMessage || passages[0].confidence ||
               passages[0].sourceTrack);
}

TEST(UnicodeEscapeRepair, ReplacesOnlyLoneSurrogates) {
  struct Case {
    std::string_view input;
    std::string_view output;
    std::size_t replacements;
  };
  const Case cases[] = {
      {"", "", 0},
      {R"("\ud83d\ude00")", R"("\ud83d\ude00")", 0},  // a whole pair stays
      {R"("\u00e9\n")", R"("\u00e9\n")", 0},          // not a surrogate
      {R"("a\ud83d")", R"("a\ufffd")", 1},            // a high half before the end
      {R"(\ud83d)", R"(\ufffd)", 1},                  // at the very end of the input
      {R"("\ude00\ud83d\ud83d x")", R"("\ufffd\ufffd\ufffd x")", 3},
      {R"("\\ud800")", R"("\\ud800")", 0},        // an escaped backslash, then text
      {R"("\uZZ12\ud8")", R"("\uZZ12\ud8")", 0},  // not four hexadecimal digits
      {R"("\uD83D\uDE00 \uDBFF")", R"("\uD83D\uDE00 \ufffd")", 1},
      {"\\", "\\", 0},
  };
  for (const Case& entry : cases) {
    const UnicodeEscapeRepair repair = replacingInvalidUnicodeEscapes(entry.input);
    EXPECT_EQ(repair.bytes, entry.output) << entry.input;
    EXPECT_EQ(repair.replacements, entry.replacements) << entry.input;
  }
}

}  // namespace
}  // namespace tessaryn
