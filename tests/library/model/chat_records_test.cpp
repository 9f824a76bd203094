#include <gtest/gtest.h>

#include <limits>

#include "support/wire_round_trip.hpp"
#include "tessaryn/foundation/json/value.hpp"
#include "tessaryn/library/model/agent_chat_block.hpp"
#include "tessaryn/library/model/agent_chat_hierarchy.hpp"
#include "tessaryn/library/model/agent_message_metadata.hpp"

namespace tessaryn {
namespace {

using testing::expectWireRoundTrip;
using testing::failsToDecode;
using enum AgentChatKind;

AgentChatHierarchy fromCodex(std::string_view metadata) {
  return AgentChatHierarchy::derive(AgentTranscriptProvider::codex, "thread", "", json::parse(metadata));
}

AgentChatHierarchy fromClaudeCode(std::string_view path, std::string_view identifier) {
  return AgentChatHierarchy::derive(AgentTranscriptProvider::claudeCode, identifier, path, json::Value());
}

AgentChatHierarchy hierarchy(AgentChatKind kind, std::optional<std::string> parent = std::nullopt,
                             std::optional<std::string> role = std::nullopt,
                             std::optional<std::string> path = std::nullopt) {
  return AgentChatHierarchy{kind, std::move(parent), std::nullopt, std::nullopt, std::move(role), std::move(path)};
}

TEST(ChatHierarchyOfCodex, ReadsTheThreadSpawnFirst) {
  EXPECT_EQ(fromCodex(R"({"source":{"subAgent":{"thread_spawn":{"parent_thread_id":"t1","agent_role":"explorer",)"
                      R"("agent_path":["root","explorer"]}}}})"),
            hierarchy(subagent, "t1", "explorer", "root/explorer"));
  EXPECT_EQ(fromCodex(R"({"source":{"subAgent":{"thread_spawn":{"agent_path":"a/b","agent_role":3}}},)"
                      R"("agentRole":"worker","parentThreadId":"t0"})"),
            hierarchy(subagent, "t0", "worker", "a/b"));
}

TEST(ChatHierarchyOfCodex, TellsReviewsSubagentsAndConversations) {
  EXPECT_EQ(fromCodex(R"({"source":{"subAgent":{"other":"guardian"}},"parentThreadId":"t9"})"),
            hierarchy(internalReview, "t9"));
  EXPECT_EQ(fromCodex(R"({"source":{"subAgent":{"other":"review"}}})"), hierarchy(internalReview));
  EXPECT_EQ(fromCodex(R"({"source":{"subAgentReview":null}})"), hierarchy(internalReview));
  EXPECT_EQ(fromCodex(R"({"source":{"subAgent":"review"}})"), hierarchy(conversation));
  EXPECT_EQ(fromCodex(R"({"source":"cli","parentThreadId":"t2"})"), hierarchy(subagent, "t2"));
  EXPECT_EQ(fromCodex(R"({"source":"cli"})"), hierarchy(conversation));
  EXPECT_EQ(fromCodex(R"({"source":{"subAgent":{"other":"x"}}})"), hierarchy(subagent));
  EXPECT_EQ(fromCodex("[1, 2]"), hierarchy(conversation));
}

TEST(ChatHierarchyOfCodex, TakesOnlyPathsOfText) {
  EXPECT_EQ(fromCodex(R"({"source":{"subAgent":{"thread_spawn":{"agent_path":4}}}})").path, std::nullopt);
  EXPECT_EQ(fromCodex(R"({"source":{"subAgent":{"thread_spawn":{"agent_path":["a",1]}}}})").path, std::nullopt);
}

TEST(ChatHierarchyOfClaudeCode, FindsTheParentSession) {
  EXPECT_EQ(fromClaudeCode("/home/u/.claude/projects/p/S1/subagents/agent-a.jsonl", "S1/subagent/agent-a.jsonl"),
            hierarchy(subagent, "S1"));
  EXPECT_EQ(fromClaudeCode("/home/u/project/agent-b.jsonl", "S2/subagent/agent-b.jsonl"), hierarchy(subagent, "S2"));
  EXPECT_EQ(fromClaudeCode("/home/u/project/agent-c.jsonl", "S3"), hierarchy(subagent, "S3"));
  EXPECT_EQ(fromClaudeCode("/home/u/project/S1.jsonl", "S1"), hierarchy(conversation));
  EXPECT_EQ(fromClaudeCode("/home/u/S1/Subagents/a.jsonl", "S1/subagent/a.jsonl"), hierarchy(conversation));
  EXPECT_EQ(fromClaudeCode("", "S1"), hierarchy(conversation));
}

TEST(ChatHierarchy, OtherProvidersAreAlwaysConversations) {
  const json::Value metadata = json::parse(R"({"parentThreadId":"t2"})");
  for (const auto provider :
       {AgentTranscriptProvider::grok, AgentTranscriptProvider::copilot, AgentTranscriptProvider::copilotCLI,
        AgentTranscriptProvider::claude, AgentTranscriptProvider::chatgpt}) {
    EXPECT_EQ(AgentChatHierarchy::derive(provider, "a/subagents/agent-x", "a/subagents/agent-x.jsonl", metadata),
              hierarchy(conversation));
  }
}

TEST(ChatHierarchy, NeedsOnlyItsKind) {
  EXPECT_EQ(expectWireRoundTrip<AgentChatHierarchy>(R"({"kind":"subagent"})"), hierarchy(subagent));
  const auto full = expectWireRoundTrip<AgentChatHierarchy>(
      R"({"kind":"internalReview","parentConversationID":"c","parentTranscriptID":"11111111-2222-4333-8444-555555555555",)"
      R"("path":"a\/b","role":"r","rootTranscriptID":"11111111-2222-4333-8444-555555555555"})");
  EXPECT_EQ(full.kind, internalReview);
  EXPECT_EQ(TessarynJSON::decode<AgentChatHierarchy>(
                R"({"kind":"conversation","rootTranscriptID":"11111111-2222-4333-8444-55555555555a"})")
                .rootTranscriptID,
            Uuid::parse("11111111-2222-4333-8444-55555555555A"));
  EXPECT_TRUE(failsToDecode<AgentChatHierarchy>(R"({"kind":"Subagent"})"));
  EXPECT_TRUE(failsToDecode<AgentChatHierarchy>(R"({"role":"r"})"));
}

TEST(ChatBlockRecord, NeedsKindLocationAndLength) {
  expectWireRoundTrip<AgentChatBlock>(R"({"kind":"reasoning","length":3,"location":0})");
  expectWireRoundTrip<AgentChatBlock>(R"({"callID":"c","kind":"toolCall","label":"Bash","length":3,"location":9})");
  EXPECT_TRUE(failsToDecode<AgentChatBlock>(R"({"kind":"text","location":0})"));
  EXPECT_TRUE(failsToDecode<AgentChatBlock>(R"({"kind":"image","length":1,"location":0})"));
}

AgentMessageMetadata message(std::optional<std::string> parent, std::vector<std::string> children, bool selected,
                             std::optional<std::int64_t> parentIndex) {
  return AgentMessageMetadata{"m", std::move(parent), std::move(children), {}, std::nullopt, selected, parentIndex};
}

TEST(MessageMetadata, DescribesItsPlaceInTheTree) {
  EXPECT_EQ(message(std::nullopt, {"a", "b"}, true, std::nullopt).displayDescription(),
            "Root message \xC2\xB7 2 branches \xC2\xB7 Selected endpoint in export");
  EXPECT_EQ(message("p", {"a"}, false, 2).displayDescription(), "Reply to message 3");
  EXPECT_EQ(message("p", {}, false, std::numeric_limits<std::int64_t>::max()).displayDescription(),
            "Reply to message 9223372036854775808");
  EXPECT_EQ(message("p", {}, false, std::nullopt).displayDescription(), "Parent not included in export");
  EXPECT_EQ(message("p", {}, true, 0).displayDescription(), "Reply to message 1 \xC2\xB7 Selected endpoint in export");
}

TEST(MessageMetadata, NeedsItsListsAndTheSelectedFlag) {
  const auto decoded =
      expectWireRoundTrip<AgentMessageMetadata>(R"({"childIDs":[],"id":"m1","path":[],"selectedLeaf":false})");
  EXPECT_FALSE(decoded.parentID || decoded.createdAt || decoded.parentMessageIndex);
  expectWireRoundTrip<AgentMessageMetadata>(
      R"({"childIDs":["c"],"createdAt":"2024-05-01T09:00:00.000Z","id":"m1","parentID":"p","parentMessageIndex":4,)"
      R"("path":["p","m1"],"selectedLeaf":true})");
  EXPECT_TRUE(failsToDecode<AgentMessageMetadata>(R"({"childIDs":[],"id":"m1","path":[]})"));
}

}  // namespace
}  // namespace tessaryn
