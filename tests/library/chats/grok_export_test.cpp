#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error_message.hpp"
#include "support/present.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/activity_wire.hpp"
#include "tessaryn/foundation/json/value.hpp"
#include "tessaryn/library/chats/readers/grok_export_reader.hpp"

namespace tessaryn {
namespace {

using testing::present;

using AgentTranscriptParser::grokDate;
using AgentTranscriptParser::parseGrokExport;

const Date fallback = Date::fromSecondsSince1970(1'000'000'000);

std::optional<std::vector<AgentConversation>> read(std::string_view json) {
  return parseGrokExport(json::parse(json), fallback);
}

std::string failure(std::string_view json) {
  return testing::errorMessageOf([&] { read(json); }, "no error");
}

// A prompt answered twice (a regenerated answer), the second answer selected, and a reply to a
// response that the export does not hold.
constexpr std::string_view branchingExport = R"({"conversations": [{
  "conversation": {"id": "c1", "title": "Trip", "create_time": "2024-03-01T10:00:00.000Z", "leaf_response_id": "r3"},
  "responses": [
    {"response": {"_id": "r3", "conversation_id": "c1", "message": "Second answer", "sender": "ASSISTANT",
                  "create_time": {"$date": {"$numberLong": "1709287260000"}}, "parent_response_id": "r1"}},
    {"response": {"_id": "r1", "conversation_id": "c1", "message": "Plan a trip", "sender": "Human",
                  "create_time": 1709287200, "children_ids": ["r2"], "path": ["a", "b"]}},
    {"response": {"_id": "r2", "conversation_id": "c1", "message": "", "sender": "assistant",
                  "create_time": {"$date": 1709287230000}, "parent_response_id": "r1",
                  "children": [{"response_id": "r9"}, {"other": 1}]}},
    {"response": {"_id": "r0", "conversation_id": "c1", "message": "Orphan", "parent_response_id": "gone"}}
  ]}]})";

TEST(GrokExport, ReadsAReplyTreeInTimeOrder) {
  const auto conversations = read(branchingExport);
  ASSERT_TRUE(conversations);
  ASSERT_EQ(present(conversations).size(), 1u);
  const AgentConversation& chat = present(conversations).front();
  EXPECT_EQ(chat.externalID, "c1");
  EXPECT_EQ(chat.title, "Trip");
  EXPECT_EQ(chat.startedAt, present(parseISO8601("2024-03-01T10:00:00Z")));

  // The response without a date sorts first, as the most distant past.
  const std::vector<AgentConversation::Message> messages = {
      {"unknown", "Orphan"},
      {"user", "Plan a trip"},
      {"assistant", "[No message text in the Grok export. Original metadata is preserved.]"},
      {"assistant", "Second answer"},
  };
  EXPECT_EQ(chat.messages, messages);
  ASSERT_EQ(chat.messageMetadata.size(), 4u);
  ASSERT_EQ(chat.messageBlocks.size(), 4u);
  EXPECT_EQ(chat.messageBlocks[3],
            (std::vector<AgentChatBlock>{{AgentChatBlockKind::text, std::nullopt, std::nullopt, 0, 13}}));

  const AgentMessageMetadata& orphan = present(chat.messageMetadata[0]);
  EXPECT_EQ(orphan.parentID, "gone");
  EXPECT_FALSE(orphan.parentMessageIndex);
  EXPECT_FALSE(orphan.createdAt);
  EXPECT_EQ(orphan.displayDescription(), "Parent not included in export");

  const AgentMessageMetadata& prompt = present(chat.messageMetadata[1]);
  EXPECT_EQ(prompt.childIDs, (std::vector<std::string>{"r2", "r3"}));
  EXPECT_EQ(prompt.path, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(prompt.createdAt, Date::fromSecondsSince1970(1709287200));
  EXPECT_EQ(prompt.displayDescription(), "Root message \xC2\xB7 2 branches");

  const AgentMessageMetadata& answer = present(chat.messageMetadata[2]);
  EXPECT_EQ(answer.childIDs, std::vector<std::string>{"r9"});
  EXPECT_EQ(answer.createdAt, Date::fromSecondsSince1970(1709287230));
  const AgentMessageMetadata& selected = present(chat.messageMetadata[3]);
  EXPECT_TRUE(selected.selectedLeaf);
  EXPECT_FALSE(answer.selectedLeaf);
  EXPECT_EQ(selected.parentMessageIndex, 1);
  EXPECT_EQ(selected.displayDescription(), "Reply to message 2 \xC2\xB7 Selected endpoint in export");

  // The original is the record alone, compact with sorted keys.
  const json::Value topLevel = json::parse(branchingExport);
  EXPECT_EQ(chat.original.string(), ActivityWire::encode(topLevel.at("conversations").asArray()[0]));
}

TEST(GrokExport, RecognisesItsThreeShapesAndNothingElse) {
  constexpr std::string_view record = R"({"conversation": {"id": "a"}, "responses": []})";
  const auto single = read(record);
  ASSERT_TRUE(single);
  ASSERT_EQ(present(single).size(), 1u);
  const AgentConversation& chat = present(single).front();
  EXPECT_EQ(chat.title, "Grok conversation");
  EXPECT_EQ(chat.startedAt, fallback);
  EXPECT_EQ(chat.messages,
            (std::vector<AgentConversation::Message>{
                {"Import notice",
                 "[This Grok conversation has no response records in the export. Original conversation metadata is "
                 "preserved.]"}}));
  EXPECT_EQ(chat.messageMetadata, std::vector<std::optional<AgentMessageMetadata>>{std::nullopt});

  EXPECT_EQ(present(read("[" + std::string(record) + "," + std::string(record) + "]")).size(), 2u);
  EXPECT_FALSE(read(R"([{"mapping": {}}, {"title": "x"}])"));  // an account export
  EXPECT_FALSE(read(R"({"conversations": [{"conversation": {}}, 3]})"));
  EXPECT_FALSE(read(R"({"title": "x"})"));
  EXPECT_FALSE(read("[]"));
}

TEST(GrokExport, RefusesDamagedRecordsForTheWholeFile) {
  const std::string conversation = "Grok export has an invalid conversation record.";
  const std::string response = "Grok export has an invalid response record.";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"([{"conversation": {"id": "a"}, "responses": []}, {"title": "no record"}])", conversation},
      {R"({"conversation": {"id": ""}, "responses": []})", conversation},
      {R"({"conversation": {"id": "a"}, "responses": [1]})", conversation},
      {R"({"conversation": {"id": "a"}})", conversation},
      {R"({"conversation": "a", "responses": []})", conversation},
      {R"({"conversation": {"id": "a"}, "responses": [{"response": {"_id": "r", "conversation_id": "a"}}]})", response},
      {R"({"conversation": {"id": "a"}, "responses": [{"response": {"_id": 1, "message": "", "conversation_id": "a"}}]})",
       response},
      {R"({"conversation": {"id": "a"}, "responses": [{"response": {"_id": "r", "message": "", "conversation_id": "b"}}]})",
       response},
      {R"({"conversation": {"id": "a"}, "responses": [{"other": {}}]})", response},
      {R"({"conversation": {"id": "a"}, "responses": [{"response": {"_id": "r", "message": "x", "conversation_id": "a"}},
          {"response": {"_id": "r", "message": "y", "conversation_id": "a"}}]})",
       "Grok export has duplicate response IDs in a conversation."},
  };
  for (const auto& [json, sentence] : cases) EXPECT_EQ(failure(json), sentence) << json;
}

TEST(GrokExport, ReadsItsDateForms) {
  const auto date = [](std::string_view json) {
    const json::Value value = json::parse(json);
    return grokDate(&value);
  };
  EXPECT_EQ(date(R"({"$date": {"$numberLong": "1700000000000"}})"), Date::fromSecondsSince1970(1'700'000'000));
  EXPECT_EQ(date(R"({"$date": {"$numberLong": "1.7e12"}})"), Date::fromSecondsSince1970(1'700'000'000));
  EXPECT_EQ(date(R"({"$date": 1700000000500})"), Date::fromSecondsSince1970(1'700'000'000.5));
  EXPECT_EQ(date("1700000000"), Date::fromSecondsSince1970(1'700'000'000));
  EXPECT_EQ(date(R"("2023-11-14T22:13:20.250Z")"), Date::fromSecondsSince1970(1'700'000'000.25));
  EXPECT_EQ(date(R"("2023-11-14T22:13:20Z")"), Date::fromSecondsSince1970(1'700'000'000));
  EXPECT_EQ(date(R"({"$date": {"$numberLong": " 17"}})"), std::nullopt);
  EXPECT_EQ(date(R"({"$date": {"$numberLong": "inf"}})"), std::nullopt);  // not a time
  EXPECT_EQ(date(R"({"$date": "2023-11-14T22:13:20Z"})"), std::nullopt);
  EXPECT_EQ(date("1e300"), std::nullopt);  // outside the years 1 to 9999
  EXPECT_EQ(date(R"("yesterday")"), std::nullopt);
  EXPECT_EQ(date("true"), std::nullopt);
  EXPECT_EQ(grokDate(nullptr), std::nullopt);
}

}  // namespace
}  // namespace tessaryn
