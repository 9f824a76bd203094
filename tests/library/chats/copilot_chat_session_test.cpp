#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/coding_error.hpp"
#include "tessaryn/library/chats/readers/copilot_chat_session.hpp"
#include "tessaryn/library/chats/readers/copilot_json_values.hpp"

namespace tessaryn {
namespace {

using CopilotTranscriptFiles::parse;
using enum AgentChatBlockKind;
using Message = AgentConversation::Message;

const Date fallback = Date::fromSecondsSince1970(1'000'000'000);

std::vector<AgentConversation> read(std::string_view json, const char* path = "/ws/chatSessions/abc.json") {
  return parse(json, path, false, fallback);
}

AgentConversation readOne(std::string_view json, const char* path = "/ws/chatSessions/abc.json") {
  auto conversations = read(json, path);
  EXPECT_EQ(conversations.size(), 1u);
  return conversations.empty() ? AgentConversation{} : std::move(conversations.front());
}

bool refused(std::string_view json, const char* path = "/ws/chatSessions/abc.json") {
  try {
    read(json, path);
  } catch (const TessarynError& error) {
    return error.message() == CopilotTranscriptFiles::unsupportedTranscriptMessage;
  }
  return false;
}

AgentChatBlock block(AgentChatBlockKind kind, std::int64_t location, std::int64_t length,
                     std::optional<std::string> label = std::nullopt) {
  return AgentChatBlock{kind, std::move(label), std::nullopt, location, length};
}

TEST(CopilotChatSession, ReadsRequestsAndTypedResponseParts) {
  const AgentConversation chat = readOne(R"({"version": 3, "sessionId": "s1", "creationDate": 1700000000000,
    "requests": [
      {"message": {"text": "Fix the bug"}, "response": [
        "a",
        {"kind": "markdownContent", "content": {"value": "b"}},
        {"kind": "thinking", "value": null, "text": "ignored"},
        {"kind": "thinking", "text": "pondering"},
        {"kind": "toolInvocationSerialized", "invocationMessage": {"value": "Reading /src/a.c"}, "id": 7},
        {"kind": "codeblockUri", "uri": "x"},
        {"value": "plain"},
        {"other": true}
      ]},
      {"message": "Thanks", "response": "You're welcome \ud83d\ude00!"}
    ]})");
  EXPECT_EQ(chat.externalID, "vscode/s1");
  EXPECT_EQ(chat.title, "Fix the bug");
  EXPECT_EQ(chat.startedAt, Date::fromSecondsSince1970(1'700'000'000));
  EXPECT_TRUE(chat.messageMetadata.empty());

  const std::string toolText = R"({"id":7,"invocationMessage":{"value":"Reading \/src\/a.c"},)"
                               R"("kind":"toolInvocationSerialized"})";
  const std::string unknown = "[codeblockUri retained in original source]";
  const std::string assistant = "a\n\nb\n\npondering\n\n" + toolText + "\n\n" + unknown +
                                "\n\nplain\n\n[unknown response part retained in original source]";
  EXPECT_EQ(chat.messages, (std::vector<Message>{{"user", "Fix the bug"},
                                                 {"assistant", assistant},
                                                 {"user", "Thanks"},
                                                 {"assistant", "You're welcome \xF0\x9F\x98\x80!"}}));
  const auto toolLength = static_cast<std::int64_t>(toolText.size());
  const std::int64_t afterTool = 17 + toolLength + 2;
  EXPECT_EQ(chat.messageBlocks[1], (std::vector<AgentChatBlock>{
                                       block(text, 0, 1),
                                       block(text, 3, 1),
                                       block(reasoning, 6, 9, "Thinking"),
                                       block(toolCall, 17, toolLength, "Reading /src/a.c"),
                                       block(event, afterTool, 42, "codeblockUri"),
                                       block(text, afterTool + 44, 5),
                                       block(event, afterTool + 51, 51),
                                   }));
  // The emoji counts two UTF-16 units.
  EXPECT_EQ(chat.messageBlocks[3], (std::vector<AgentChatBlock>{block(text, 0, 18)}));
}

TEST(CopilotChatSession, FallsBackForMissingParts) {
  const AgentConversation chat = readOne(R"({"requests": [
      {"message": {"parts": []}, "response": [{"kind": "toolInvocation", "invocationMessage": ""}]},
      {"message": "hello", "response": null},
      {"message": "again"}
    ], "creationDate": "not a date"})",
                                         "/ws/chatSessions/the-file.json");
  EXPECT_EQ(chat.externalID, "vscode/the-file");
  EXPECT_EQ(chat.startedAt, fallback);
  EXPECT_EQ(chat.title, "hello");
  ASSERT_EQ(chat.messages.size(), 3u);
  EXPECT_EQ(chat.messages[0].role, "assistant");  // no user text, but the response follows
  EXPECT_EQ(chat.messageBlocks[0][0].label, "Tool");
  EXPECT_EQ(chat.messages[1], (Message{"user", "hello"}));
  EXPECT_EQ(chat.messages[2], (Message{"user", "again"}));

  // Times that no stored date can hold: past the year 9999, before the year 1.
  for (const char* time : {"1e300", "253402300800000", "-62135596801000"}) {
    const std::string session = std::string(R"({"requests": [{"message": "m"}], "creationDate": )") + time + "}";
    EXPECT_EQ(readOne(session).startedAt, fallback) << time;
  }
  EXPECT_EQ(readOne(R"({"customTitle": "", "computedTitle": "x", "requests": [{"message": "m"}]})").title, "");
  EXPECT_EQ(readOne(R"({"computedTitle": "Computed", "requests": [{"message": "m"}]})").title, "Computed");
  EXPECT_EQ(readOne(R"({"requests": [{"response": "only an answer"}]})").title, "Copilot chat");
  const std::string longPrompt(150, 'q');
  EXPECT_EQ(readOne(R"({"requests": [{"message": ")" + longPrompt + R"("}]})").title, std::string(100, 'q'));
  EXPECT_TRUE(read(R"({"requests": [{"message": "", "response": []}, {"message": {"text": ""}}]})").empty());
}

TEST(CopilotChatSession, RefusesDamagedSessions) {
  for (const char* json :
       {R"([])", R"({"requests": {}})", R"({"title": "x"})", R"({"requests": [1]})",
        R"({"version": 4, "requests": []})", R"({"version": 0, "requests": []})", R"({"version": "2", "requests": []})",
        R"({"requests": [{"response": 5}]})", R"({"requests": [{"response": [5]}]})"}) {
    EXPECT_TRUE(refused(json)) << json;
  }
  EXPECT_FALSE(refused(R"({"requests": []})"));
  EXPECT_THROW(read("{\"requests\": ["), json::DecodingError);  // the reader's own error
}

TEST(CopilotChatSession, RepairsLoneSurrogatesAndSaysSo) {
  const std::string document = R"({"requests": [{"message": "cut \ud83d here"}]})";
  const AgentConversation chat = readOne(document);
  ASSERT_EQ(chat.messages.size(), 2u);
  EXPECT_EQ(chat.messages[0].text, "cut \xEF\xBF\xBD here");
  EXPECT_EQ(chat.messages[1],
            (Message{"Import notice",
                     "1 invalid Unicode escape(s) were replaced for display. The original source revision retains the "
                     "exact input bytes."}));
  EXPECT_EQ(chat.messageBlocks[1], (std::vector<AgentChatBlock>{block(event, 0, 114)}));
  EXPECT_EQ(chat.original.string(), document);
}

TEST(CopilotChatSession, ReadsChangeLogsByTheirExtension) {
  const std::string log =
      "{\"kind\":0,\"v\":{\"sessionId\":\"log\",\"requests\":[]}}\n"
      "{\"kind\":2,\"k\":[\"requests\"],\"v\":[{\"message\":\"from the log\"}]}\n"
      "{\"kind\":1,\"k\":[\"requests\",0,\"res";  // still being written
  const AgentConversation chat = readOne(log, "/ws/chatSessions/log.JSONL");
  EXPECT_EQ(chat.externalID, "vscode/log");
  EXPECT_EQ(chat.messages,
            (std::vector<Message>{{"user", "from the log"},
                                  {"Import notice",
                                   "An unfinished trailing change-log record was deferred. Collection will retry when "
                                   "the source changes."}}));
  EXPECT_EQ(chat.original.string(), log);
  // The same bytes named as a document do not parse.
  EXPECT_THROW(read(log, "/ws/chatSessions/log.json"), json::DecodingError);
}

}  // namespace
}  // namespace tessaryn
