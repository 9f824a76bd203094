#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/present.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/chats/readers/copilot_chat_session.hpp"
#include "tessaryn/library/chats/readers/copilot_json_values.hpp"

namespace tessaryn {
namespace {

using testing::present;

using enum AgentChatBlockKind;
using Message = AgentConversation::Message;

const Date fallback = Date::fromSecondsSince1970(1'000'000'000);

std::vector<AgentConversation> read(const std::string& log) {
  return CopilotTranscriptFiles::parse(log, "/home/u/.copilot/session-state/abc/events.jsonl", true, fallback);
}

bool refused(const std::string& log) {
  try {
    read(log);
  } catch (const TessarynError& error) {
    return error.message() == CopilotTranscriptFiles::unsupportedTranscriptMessage;
  }
  return false;
}

std::string lines(std::initializer_list<std::string_view> records) {
  std::string log;
  for (const std::string_view record : records) {
    log += record;
    log += '\n';
  }
  return log;
}

constexpr std::string_view sessionStart =
    R"({"type":"session.start","data":{"sessionId":"abc","startTime":"2024-05-01T10:00:00.000Z"}})";

TEST(CopilotCLIEvents, ReadsMessagesToolsAndEvents) {
  constexpr std::string_view answerWithTools =
      R"({"type":"assistant.message","data":{"reasoningText":"Think","content":"Sure",)"
      R"("toolRequests":[{"toolCallId":"t1","name":"bash"},{"toolCallId":"t2"}]}})";
  const std::string log = lines({
      sessionStart,
      R"({"type":"user.message","data":{"content":"List the files"}})",
      answerWithTools,
      R"({"type":"tool.execution_start","data":{"toolCallId":"t1","toolName":"bash"}})",
      R"({"type":"tool.execution_start","data":{"toolCallId":"t3","toolName":"grep"}})",
      R"({"type":"tool.execution_start","data":{"toolCallId":"t3"}})",
      R"({"type":"tool.execution_start","data":{"toolName":"ls"}})",
      R"({"type":"tool.execution_complete","data":{"toolCallId":"t1","result":"a/b"}})",
      R"({"type":"session.model_change","data":{"model":"m"}})",
      R"({"type":"assistant.message","data":{"content":""}})",
  });
  const auto conversations = read(log);
  ASSERT_EQ(conversations.size(), 1u);
  const AgentConversation& chat = conversations.front();
  EXPECT_EQ(chat.externalID, "cli/abc");
  EXPECT_EQ(chat.title, "List the files");
  EXPECT_EQ(chat.startedAt, present(parseISO8601("2024-05-01T10:00:00Z")));
  EXPECT_EQ(chat.original.string(), log);
  EXPECT_TRUE(chat.messageMetadata.empty());

  const std::string call1 = R"({"name":"bash","toolCallId":"t1"})";
  const std::string call2 = R"({"toolCallId":"t2"})";
  EXPECT_EQ(chat.messages, (std::vector<Message>{
                               {"user", "List the files"},
                               {"assistant", "Think\n\nSure\n\n" + call1 + "\n\n" + call2},
                               {"tool", R"({"toolCallId":"t3","toolName":"grep"})"},
                               {"tool", R"({"toolName":"ls"})"},
                               {"tool", R"({"result":"a\/b","toolCallId":"t1"})"},
                               {"event", R"({"model":"m"})"},
                           }));
  const auto length1 = static_cast<std::int64_t>(call1.size());
  EXPECT_EQ(chat.messageBlocks[1], (std::vector<AgentChatBlock>{{reasoning, "Thinking", std::nullopt, 0, 5},
                                                                {text, std::nullopt, std::nullopt, 7, 4},
                                                                {toolCall, "bash", std::nullopt, 13, length1},
                                                                {toolCall, "Tool", std::nullopt, 15 + length1,
                                                                 static_cast<std::int64_t>(call2.size())}}));
  EXPECT_EQ(chat.messageBlocks[2][0].label, "grep");
  EXPECT_EQ(chat.messageBlocks[4][0], (AgentChatBlock{toolResult, "Tool result", std::nullopt, 0,
                                                      static_cast<std::int64_t>(chat.messages[4].text.size())}));
  EXPECT_EQ(chat.messageBlocks[5][0].label, "session.model_change");
  EXPECT_EQ(chat.messageBlocks[5][0].kind, event);
}

TEST(CopilotCLIEvents, KeepsTheSessionTimeAndTitleRules) {
  const auto chat = [](const std::string& log) { return read(log).at(0); };
  const std::string user = R"({"type":"user.message","data":{"content":[{"text":"hi"},{"value":"there"}]}})";

  // A second start with the same id may move the time; "timestamp" counts only without "startTime".
  const AgentConversation restarted =
      chat(lines({sessionStart, R"({"type":"session.start","data":{"sessionId":"abc"},"timestamp":1714557600000})",
                  R"({"type":"session.start","data":{"sessionId":"abc","startTime":"never"},"timestamp":0})", user}));
  EXPECT_EQ(restarted.startedAt, Date::fromSecondsSince1970(1714557600));
  EXPECT_EQ(restarted.title, "hi\n\nthere");

  EXPECT_EQ(chat(lines({R"({"type":"session.start","data":{"sessionId":"x"}})", user})).startedAt, fallback);
  EXPECT_EQ(chat(lines({sessionStart, R"({"type":"session.title_changed","data":{"title":"Named"}})", user})).title,
            "Named");
  EXPECT_EQ(chat(lines({sessionStart, R"({"type":"session.title_changed","data":{"title":"Named"}})",
                        R"({"type":"session.title_changed","data":{"title":5}})", user}))
                .title,
            "hi\n\nthere");
  EXPECT_EQ(chat(lines({sessionStart, R"({"type":"assistant.message","data":{"content":"only me"}})"})).title,
            "Copilot CLI chat");
}

TEST(CopilotCLIEvents, ToolsAloneMakeNoConversation) {
  EXPECT_TRUE(read(lines({sessionStart, R"({"type":"tool.execution_start","data":{"toolName":"ls"}})",
                          R"({"type":"user.message","data":{"content":""}})"}))
                  .empty());
}

TEST(CopilotCLIEvents, DefersAnUnfinishedLastLineAndCountsRepairs) {
  const std::string log = lines({sessionStart, R"({"type":"user.message","data":{"content":"bad \udc00"}})"}) +
                          R"({"type":"assistant.mess)";
  const auto chat = read(log).at(0);
  EXPECT_EQ(chat.messages, (std::vector<Message>{
                               {"user", "bad \xEF\xBF\xBD"},
                               {"Import notice",
                                "An unfinished trailing event was deferred. Collection will retry when the source "
                                "changes."},
                               {"Import notice",
                                "1 invalid Unicode escape(s) were replaced for display. The original source revision "
                                "retains the exact input bytes."},
                           }));
  EXPECT_TRUE(refused(log + "\n"));
}

TEST(CopilotCLIEvents, RefusesDamagedLogs) {
  const std::string user = R"({"type":"user.message","data":{"content":"hi"}})";
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"an empty log", "\n\n"},
      {"only an unfinished line", R"({"type":)"},
      {"a line that is not an object", lines({sessionStart, "[1]", user})},
      {"a record without a type", lines({sessionStart, R"({"data":{}})"})},
      {"a record without object data", lines({sessionStart, R"({"type":"user.message","data":"hi"})"})},
      {"a start without an id", lines({R"({"type":"session.start","data":{"sessionId":""}})", user})},
      {"two sessions in one log", lines({sessionStart, R"({"type":"session.start","data":{"sessionId":"x"}})", user})},
      {"no session at all", lines({user})},
  };
  for (const auto& [name, log] : cases) EXPECT_TRUE(refused(log)) << name;
}

}  // namespace
}  // namespace tessaryn
