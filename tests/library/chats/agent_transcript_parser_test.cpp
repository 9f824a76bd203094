#include "tessaryn/library/chats/readers/agent_transcript_parser.hpp"

#include <gtest/gtest.h>

#include "support/error_message.hpp"
#include "support/library/claude_code_session_line.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"

namespace tessaryn {
namespace {

using testing::sessionLine;
using Provider = AgentTranscriptProvider;

const Date fallback = Date::fromSecondsSince1970(1'600'000'000);

std::vector<AgentConversation> read(std::string_view bytes, Provider provider, const std::string& path) {
  return AgentTranscriptParser::readInput(bytes, provider, path, fallback);
}

std::string failure(std::string_view bytes, Provider provider, const std::string& path) {
  return testing::errorMessageOf([&] { read(bytes, provider, path); }, "no failure");
}

std::vector<std::string> texts(const AgentConversation& conversation) {
  std::vector<std::string> result;
  result.reserve(conversation.messages.size());
  for (const auto& message : conversation.messages) result.push_back(message.role + ": " + message.text);
  return result;
}

TEST(ClaudeCodeSession, ReadsLinesSkipsEmptyOnesAndKeepsTheExactBytes) {
  const std::string bytes = R"({"sessionId":"abc","timestamp":"2024-01-01T00:00:00Z"})"
                            "\r\n\r\n" +
                            sessionLine("abc", "user", "Hello") + "\r\n" +
                            R"({"message":{"role":"assistant","content":[{"type":"text","text":"Hi"}]}})" + "\n" +
                            R"({"message":{"role":"assistant","content":[]}})" + "\n";
  const auto conversations = read(bytes, Provider::claudeCode, "/p/abc.jsonl");
  ASSERT_EQ(conversations.size(), 1U);
  const AgentConversation& session = conversations[0];
  EXPECT_EQ(session.externalID, "abc");
  EXPECT_EQ(texts(session), (std::vector<std::string>{"user: Hello", "assistant: Hi"}));
  EXPECT_EQ(session.title, "Hello");
  EXPECT_EQ(session.startedAt, parseISO8601("2024-05-01T12:00:00Z").value_or(Date()));  // the first message's line
  EXPECT_EQ(session.original.view(), bytes);
  EXPECT_EQ(session.messageBlocks.size(), 2U);
}

TEST(ClaudeCodeSession, TimesThatNoDateCanHoldFallBack) {
  for (const std::string time : {"1e300", "-1e20", "\"10000-01-01T00:00:00Z\"", "true"}) {
    const std::string line = R"({"timestamp":)" + time + R"(,"message":{"role":"user","content":"x"}})";
    EXPECT_EQ(read(line, Provider::claudeCode, "/p/s.jsonl").at(0).startedAt, fallback) << time;
  }
  EXPECT_EQ(AgentTranscriptParser::date(nullptr), std::nullopt);
}

TEST(ClaudeCodeSession, SubagentFilesExtendTheSessionIdentifier) {
  const std::string bytes = sessionLine("abc", "user", "task");
  EXPECT_EQ(read(bytes, Provider::claudeCode, "/p/abc/subagents/x.jsonl")[0].externalID, "abc/subagent/x.jsonl");
  EXPECT_EQ(read(bytes, Provider::claudeCode, "/p/agent-7.jsonl")[0].externalID, "abc/subagent/agent-7.jsonl");
  EXPECT_EQ(read(R"({"message":{"role":"user","content":"x"}})", Provider::claudeCode, "/p/s.jsonl")[0].externalID,
            "/p/s.jsonl");
}

TEST(ClaudeCodeSession, RepairsLoneSurrogatesAndIgnoresOnlyAnUnfinishedLastLine) {
  const std::string lone = R"({"message":{"role":"user","content":"a\ud83d b"}})";
  const auto repaired = read(lone + "\n", Provider::claudeCode, "/p/s.jsonl");
  ASSERT_EQ(repaired[0].messages.size(), 2U);
  EXPECT_EQ(repaired[0].messages[0].text, "a\xEF\xBF\xBD b");
  EXPECT_EQ(repaired[0].messages[1].role, "Import notice");
  EXPECT_TRUE(repaired[0].messages[1].text.starts_with("1 invalid Unicode escape(s) were replaced"));

  const std::string pair = R"({"message":{"role":"user","content":"\ud83d\ude00"}})";
  EXPECT_EQ(read(pair, Provider::claudeCode, "/p/s.jsonl")[0].messages.size(), 1U);

  const std::string cut = sessionLine("s", "user", "kept") + R"({"message":{"ro)";
  EXPECT_EQ(read(cut, Provider::claudeCode, "/p/s.jsonl")[0].messages.size(), 1U);
  EXPECT_EQ(failure(cut + "\n", Provider::claudeCode, "/p/s.jsonl"),
            "A transcript JSONL line is invalid. The source was not imported.");
  EXPECT_EQ(failure("\xFF", Provider::claudeCode, "/p/s.jsonl"), "Transcript is not UTF-8.");
  EXPECT_TRUE(read(R"({"type":"summary"})", Provider::claudeCode, "/p/s.jsonl").empty());
}

TEST(AgentTranscriptParser, MarkdownAndTextAreOneFinishedTranscriptUnderEveryProvider) {
  for (const Provider provider : allAgentTranscriptProviders) {
    const auto conversations = read("# Notes\n", provider, "/p/NOTES.MD");
    ASSERT_EQ(conversations.size(), 1U);
    EXPECT_EQ(conversations[0].title, "NOTES");
    EXPECT_EQ(texts(conversations[0]), std::vector<std::string>{"Exported transcript: # Notes\n"});
  }
  EXPECT_TRUE(read(" \n\t\n", Provider::chatgpt, "/p/log.txt").empty());
  EXPECT_TRUE(read("\xFF", Provider::chatgpt, "/p/log.txt").empty());
}

TEST(AgentTranscriptParser, InputsOverTheProviderLimitAreRefused) {
  EXPECT_EQ(AgentTranscriptParser::maximumInputBytes(Provider::claudeCode), 67'108'864U);
  EXPECT_EQ(AgentTranscriptParser::maximumInputBytes(Provider::copilotCLI), 134'217'728U);
  const std::string large = std::string(64 << 20, ' ') + " ";
  EXPECT_EQ(failure(large, Provider::claudeCode, "/p/s.jsonl"), "Transcript input exceeds its 64 MiB limit.");
  EXPECT_EQ(failure("42", Provider::chatgpt, "/p/e.json"), "Unsupported transcript export structure.");
}

TEST(AccountExport, ChatGPTKeepsEveryBranchInTimeOrderWithItsNodes) {
  const std::string bytes = R"({"conversations":[{"id":"c1","title":"Plans","create_time":1700000000,"mapping":{
      "root":{"message":null},
      "b":{"parent":"a","message":{"author":{"role":"assistant"},"create_time":5,"content":{"parts":["Answer"]}}},
      "a":{"parent":"root","message":{"author":{"role":"user"},"create_time":5,"content":{"parts":["Question"]}}},
      "s":{"message":{"author":{"role":"system"},"content":{"parts":[""]}}},
      "e":{"parent":"a","message":{"create_time":9,"content":"Edited"}}}}]})";
  const auto conversations = read(bytes, Provider::chatgpt, "/p/e.json");
  ASSERT_EQ(conversations.size(), 1U);
  EXPECT_EQ(conversations[0].title, "Plans");
  EXPECT_EQ(conversations[0].startedAt, Date::fromSecondsSince1970(1'700'000'000));
  EXPECT_EQ(texts(conversations[0]), (std::vector<std::string>{"user: [message a; parent root]\n\nQuestion",
                                                               "assistant: [message b; parent a]\n\nAnswer",
                                                               "unknown: [message e; parent a]\n\nEdited"}));
  EXPECT_NE(conversations[0].original.view(), bytes);  // one conversation of a list keeps its own JSON
}

TEST(AccountExport, CodexThreadsAndClaudeMessagesAndTheirFallbacks) {
  const std::string thread =
      R"({"id":"t1","turns":[{"items":[{"type":"userMessage","content":[{"type":"text","text":"Run it"}]},)"
      R"({"type":"commandExecution","aggregatedOutput":"ok"}]}]})";
  const auto codex = read(thread, Provider::codex, "/p/t1.json");
  ASSERT_EQ(codex.size(), 1U);
  EXPECT_EQ(codex[0].original.view(), thread);
  EXPECT_EQ(codex[0].title, "Codex conversation");
  ASSERT_EQ(codex[0].messages.size(), 2U);
  EXPECT_EQ(codex[0].messages[1].role, "commandExecution");
  EXPECT_EQ(codex[0].messageBlocks[1].at(0).label, "Shell");

  const std::string claude = R"([{"uuid":"","id":"skipped","chat_messages":[{"sender":"human","text":"x"}]},
      {"uuid":"k1","chat_messages":[{"sender":"human","text":"","content":[{"type":"text","text":"y"}]},
                                    {"sender":"assistant","text":"Reply"}]}])";
  const auto claudeChats = read(claude, Provider::claude, "/p/e.json");
  ASSERT_EQ(claudeChats.size(), 1U);
  EXPECT_EQ(claudeChats[0].externalID, "k1");
  EXPECT_EQ(texts(claudeChats[0]), std::vector<std::string>{"assistant: Reply"});
  EXPECT_EQ(claudeChats[0].startedAt, fallback);
}

}  // namespace
}  // namespace tessaryn
