#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "support/present.hpp"
#include "tessaryn/library/chats/views/agent_chat_reading_page.hpp"

namespace tessaryn {
namespace {

using testing::present;

using enum AgentChatBlockKind;

AgentChatBlock block(AgentChatBlockKind kind, std::int64_t location, std::int64_t length,
                     std::optional<std::string> label = std::nullopt) {
  return AgentChatBlock{kind, std::move(label), std::nullopt, location, length};
}

Segment message(Speaker speaker, std::string text, std::optional<std::vector<AgentChatBlock>> blocks = std::nullopt) {
  Segment segment;
  segment.speaker = std::move(speaker);
  segment.text = std::move(text);
  segment.agentBlocks = std::move(blocks);
  return segment;
}

/// What a shown block says, in one line: "id kind [range] piece" plus "+" for a continuation.
std::string shown(const AgentChatDisplayBlock& block) {
  const auto piece = block.slice(0, 1'000'000).text;
  return block.id + " " + std::string(block.kind == text ? "text" : "other") + " " + piece +
         (block.continuation ? " +" : "");
}

std::vector<std::string> shownBlocks(const AgentChatReadingPage& page) {
  std::vector<std::string> lines;
  lines.reserve(page.blocks.size());
  for (const auto& block : page.blocks) lines.push_back(shown(block));
  return lines;
}

// One message "abcdefghij" of one text block, followed by a message "tail".
const std::vector<Segment> twoMessages = {
    message(speaker::Named{"assistant"}, "abcdefghij", std::vector{block(text, 0, 10)}),
    message(speaker::Named{"user"}, "tail", std::vector{block(text, 0, 4)}),
};

TEST(ChatReadingPage, CutsALongTextBlockAcrossPages) {
  const auto first = AgentChatReadingPage::build(twoMessages, {}, 4, 10);
  EXPECT_EQ(shownBlocks(first), std::vector<std::string>{"0:0:0 text abcd"});
  EXPECT_EQ(first.next, (AgentChatCursor{0, 0, 4}));

  const auto second = AgentChatReadingPage::build(twoMessages, present(first.next), 4, 10);
  EXPECT_EQ(shownBlocks(second), std::vector<std::string>{"0:0:4 text efgh +"});
  EXPECT_EQ(second.next, (AgentChatCursor{0, 0, 8}));

  // Two characters of the budget remain after the last piece, so the next message starts.
  const auto third = AgentChatReadingPage::build(twoMessages, present(second.next), 4, 10);
  EXPECT_EQ(shownBlocks(third), (std::vector<std::string>{"0:0:8 text ij +", "1:0:0 text ta"}));
  EXPECT_EQ(third.next, (AgentChatCursor{1, 0, 2}));
  EXPECT_EQ(third.blocks[0].role, "assistant");
  EXPECT_EQ(third.blocks[0].messageText(), "abcdefghij");
  EXPECT_EQ(third.blocks[0].range, (AgentChatTextRange{8, 2}));
}

TEST(ChatReadingPage, EndsAtTheBlockOrMessageWhereTheBudgetRunsOut) {
  EXPECT_EQ(AgentChatReadingPage::build(twoMessages, {}, 10, 10).next, (AgentChatCursor{1, 0, 0}));
  const auto whole = AgentChatReadingPage::build(twoMessages, {}, 14, 10);
  EXPECT_EQ(whole.blocks.size(), 2u);
  EXPECT_FALSE(whole.next);
  EXPECT_FALSE(AgentChatReadingPage::build(twoMessages, {}, 100, 10).next);
}

TEST(ChatReadingPage, ClampsCursorsAndLimits) {
  EXPECT_TRUE(AgentChatReadingPage::build(twoMessages, {2, 0, 0}, 100, 10).blocks.empty());
  EXPECT_FALSE(AgentChatReadingPage::build(twoMessages, {9, 0, 0}, 100, 10).next);
  EXPECT_EQ(shownBlocks(AgentChatReadingPage::build(twoMessages, {-3, -1, -7}, 2, 10)),
            std::vector<std::string>{"0:0:0 text ab"});
  // A character limit of 0 is a budget of one character; a block limit of 0 allows one block.
  EXPECT_EQ(shownBlocks(AgentChatReadingPage::build(twoMessages, {}, 0, 10)), std::vector<std::string>{"0:0:0 text a"});
  const auto oneBlock = AgentChatReadingPage::build(twoMessages, {}, 100, 0);
  EXPECT_EQ(oneBlock.blocks.size(), 1u);
  EXPECT_EQ(oneBlock.next, (AgentChatCursor{1, 0, 0}));
}

TEST(ChatReadingPage, ShowsOtherBlocksWholeAndSkipsBrokenRanges) {
  const std::string call = "{\"command\":\"ls\"}";
  const std::vector<Segment> segments = {
      message(speaker::Named{"assistant"}, "go\n\n" + call + "\n\nbad",
              std::vector{block(text, 0, 2), block(toolCall, 4, 16, "Bash"), block(text, 30, 5)}),
      message(speaker::Me{}, "typed by me"),
  };
  const auto page = AgentChatReadingPage::build(segments, {}, 3, 10);
  EXPECT_EQ(shownBlocks(page),
            (std::vector<std::string>{"0:0:0 text go", "0:4:4 other " + call, "1:0:0 other typed by me"}));
  EXPECT_EQ(page.blocks[1].label, "Bash");
  EXPECT_EQ(page.blocks[0].text.get(), page.blocks[1].text.get());  // one message text, shared
  EXPECT_EQ(page.blocks[2].role, "Me");  // a message without blocks is one block of its role's kind
  EXPECT_FALSE(page.next);
}

TEST(ChatReadingPage, CountsCharactersAndNeverSplitsOne) {
  // "é" as e and a combining accent, then an emoji of two UTF-16 units, then "x".
  const std::string accented = "e\xCC\x81\xF0\x9F\x98\x80x";
  const std::vector<Segment> segments = {
      message(speaker::Anonymous{"2"}, accented, std::vector{block(AgentChatBlockKind::text, 0, 5)})};
  const auto first = AgentChatReadingPage::build(segments, {}, 2, 10);
  ASSERT_EQ(first.blocks.size(), 1u);
  EXPECT_EQ(first.blocks[0].range, (AgentChatTextRange{0, 4}));
  EXPECT_EQ(first.blocks[0].role, "Speaker 2");
  EXPECT_EQ(first.next, (AgentChatCursor{0, 0, 2}));
  const auto second = AgentChatReadingPage::build(segments, present(first.next), 2, 10);
  EXPECT_EQ(second.blocks[0].range, (AgentChatTextRange{4, 1}));
  EXPECT_EQ(second.blocks[0].id, "0:0:4");
}

TEST(ChatReadingPage, CarriesTheMessageMetadata) {
  std::vector<Segment> segments = twoMessages;
  AgentMessageMetadata reply;
  reply.id = "r2";
  reply.parentID = "r1";
  reply.parentMessageIndex = 0;
  segments[1].agentMessage = reply;
  const auto page = AgentChatReadingPage::build(segments, {}, 100, 10);
  EXPECT_FALSE(page.blocks[0].messageMetadata);
  EXPECT_EQ(page.blocks[1].messageMetadata, segments[1].agentMessage);
}

TEST(ChatDisplayBlock, SlicesItsRangeByCharacters) {
  AgentChatDisplayBlock shownBlock;
  shownBlock.text = std::make_shared<const std::string>("xxabcdyy");
  shownBlock.range = {2, 4};
  EXPECT_EQ(shownBlock.slice(2, 3), (AgentChatTextSlice{"cd", std::nullopt}));
  EXPECT_EQ(shownBlock.slice(-5, 0), (AgentChatTextSlice{"a", 1}));
  EXPECT_EQ(shownBlock.slice(1, 2), (AgentChatTextSlice{"bc", 3}));
  EXPECT_EQ(shownBlock.slice(9, 2), (AgentChatTextSlice{"", std::nullopt}));
  shownBlock.range = {6, 3};
  EXPECT_EQ(shownBlock.slice(0, 2), (AgentChatTextSlice{"Unavailable block range", std::nullopt}));
}

TEST(ChatCursor, HashesByAllThreeFields) {
  const std::unordered_set<AgentChatCursor> cursors = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
  EXPECT_EQ(cursors.size(), 3u);
}

}  // namespace
}  // namespace tessaryn
