#include <gtest/gtest.h>

#include <string>

#include "tessaryn/foundation/json/value.hpp"
#include "tessaryn/library/model/agent_chat_block_parser.hpp"

namespace tessaryn {
namespace {

using AgentChatBlockParser::blocks;
using enum AgentChatBlockKind;

ChatContent parse(std::string_view content, std::optional<AgentChatBlockKind> kind = std::nullopt,
                  std::optional<std::string_view> label = std::nullopt) {
  const json::Value value = json::parse(content);
  return blocks(&value, kind, label);
}

AgentChatBlock block(AgentChatBlockKind kind, std::optional<std::string> label, std::optional<std::string> callID,
                     std::int64_t location, std::int64_t length) {
  return AgentChatBlock{kind, std::move(label), std::move(callID), location, length};
}

TEST(ChatBlockParser, GivesOneBlockPerPartSeparatedByBlankLines) {
  const ChatContent content = parse(
      R"([{"type":"text","text":"Hello"},{"type":"tool_use","id":"toolu_1","name":"Bash","input":{"cmd":"ls /"}},)"
      R"({"type":"tool_result","tool_use_id":"toolu_1","content":"ok"}])");
  const std::string toolUse = R"({"id":"toolu_1","input":{"cmd":"ls \/"},"name":"Bash","type":"tool_use"})";
  const std::string resultText = R"({"content":"ok","tool_use_id":"toolu_1","type":"tool_result"})";
  EXPECT_EQ(content.text, "Hello\n\n" + toolUse + "\n\n" + resultText);
  const auto toolUseLength = static_cast<std::int64_t>(toolUse.size());
  EXPECT_EQ(
      content.blocks,
      (std::vector<AgentChatBlock>{
          block(text, std::nullopt, std::nullopt, 0, 5),
          block(toolCall, "Bash", "toolu_1", 7, toolUseLength),
          block(toolResult, std::nullopt, "toolu_1", 9 + toolUseLength, static_cast<std::int64_t>(resultText.size())),
      }));
}

TEST(ChatBlockParser, CountsPositionsInUtf16Units) {
  // The emoji is four bytes and two UTF-16 units; the accented letter two bytes and one unit.
  const ChatContent content = parse(R"(["\u00e9 \ud83d\ude00","next"])");
  ASSERT_EQ(content.blocks.size(), 2u);
  EXPECT_EQ(content.blocks[0].length, 4);
  EXPECT_EQ(content.blocks[1].location, 6);
  EXPECT_EQ(content.blocks[1].length, 4);
}

TEST(ChatBlockParser, SkipsPartsWithoutText) {
  const ChatContent content = parse(R"(["", "second"])");
  EXPECT_EQ(content.text, "second");
  EXPECT_EQ(content.blocks, (std::vector<AgentChatBlock>{block(text, std::nullopt, std::nullopt, 0, 6)}));
  EXPECT_EQ(parse(R"([[], 3, null])"), ChatContent{});
  EXPECT_EQ(parse(R"("")"), ChatContent{});
  EXPECT_EQ(parse("[]"), ChatContent{});
  EXPECT_EQ(blocks(nullptr, toolCall, "Shell"), ChatContent{});
  EXPECT_EQ(parse("true", toolCall), ChatContent{});
}

TEST(ChatBlockParser, KindsComeFromThePartTypeOrTheCaller) {
  EXPECT_EQ(parse(R"({"type":"thinking","thinking":"hmm"})").blocks.front().kind, reasoning);
  EXPECT_EQ(parse(R"({"type":"redacted_thinking","data":"x"})").text, R"({"data":"x","type":"redacted_thinking"})");
  EXPECT_EQ(parse(R"({"type":"function_call_output","output":"1"})").blocks.front().kind, toolResult);
  EXPECT_EQ(parse(R"({"type":"Tool_Use","text":"t"})").blocks.front().kind, text);
  EXPECT_EQ(parse(R"("plain")").blocks, (std::vector<AgentChatBlock>{block(text, std::nullopt, std::nullopt, 0, 5)}));
  EXPECT_EQ(parse(R"("ls")", toolResult, "Shell").blocks,
            (std::vector<AgentChatBlock>{block(toolResult, "Shell", std::nullopt, 0, 2)}));

  // A list under an explicit kind is one block over the joined texts.
  const ChatContent joined = parse(R"(["a", {"text":"b"}])", toolCall);
  EXPECT_EQ(joined.text, "a\n\nb");
  EXPECT_EQ(joined.blocks, (std::vector<AgentChatBlock>{block(toolCall, std::nullopt, std::nullopt, 0, 4)}));
}

TEST(ChatBlockParser, ObjectsGiveTheirTextTheirPartsOrThemselves) {
  EXPECT_EQ(parse(R"({"parts":["one",{"text":"two"}]})").text, "one\n\ntwo");
  EXPECT_EQ(parse(R"({"parts":["one"],"text":"own"})").text, "own");
  EXPECT_EQ(parse("{}").text, "{}");
  EXPECT_EQ(parse("{}").blocks.front().kind, text);
  // Only text members name a call; a numeric "id" does not.
  EXPECT_FALSE(parse(R"({"id":7,"text":"x"})").blocks.front().callID);
  EXPECT_EQ(parse(R"({"id":"a","tool_use_id":"b","text":"x"})").blocks.front().callID, "b");
}

TEST(ChatBlockParser, CutsLabelsToWholeCharacters) {
  EXPECT_EQ(parse(R"({"name":")" + std::string(200, 'n') + R"(","text":"x"})").blocks.front().label,
            std::string(160, 'n'));
  // A thumbs-up with a skin tone is two code points and one character.
  const std::string thumb = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";
  const auto label = parse(R"("x")", text, std::string(159, 'n') + thumb + "tail").blocks.front().label;
  EXPECT_EQ(label, std::string(159, 'n') + thumb);
}

TEST(ChatItemClassification, UsesTheExactNames) {
  EXPECT_EQ(classifyChatItem("agentMessage"), text);
  EXPECT_EQ(classifyChatItem("Import notice"), text);
  EXPECT_EQ(classifyChatItem("reasoning"), reasoning);
  EXPECT_EQ(classifyChatItem("commandExecution"), toolCall);
  EXPECT_EQ(classifyChatItem("toolResult"), toolResult);
  EXPECT_EQ(classifyChatItem("function_call_output"), toolResult);
  for (const std::string_view other : {"User", "tool_result", "functionCall", ""}) {
    EXPECT_EQ(classifyChatItem(other), event) << other;
  }
}

}  // namespace
}  // namespace tessaryn
