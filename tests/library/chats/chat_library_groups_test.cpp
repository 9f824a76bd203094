#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/present.hpp"
#include "tessaryn/library/chats/views/chat_library_groups.hpp"

namespace tessaryn {
namespace {

using testing::present;

using enum AgentChatKind;

Uuid idOf(int number) {
  char text[37];
  std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", number);
  return present(Uuid::parse(text));
}

/// A chat of the provider "codex" started `number` minutes after an epoch, so a higher number is newer.
TranscriptSummary chat(int number, AgentChatKind kind = conversation, std::optional<int> parent = std::nullopt) {
  TranscriptSummary summary;
  summary.id = idOf(number);
  summary.title = "Chat " + std::to_string(number);
  summary.startedAt = Date::fromSecondsSince1970(1'700'000'000 + 60.0 * number);
  summary.source = "agent-codex";
  summary.agentProvider = "codex";
  summary.conversationID = "conv-" + std::to_string(number);
  AgentChatHierarchy hierarchy;
  hierarchy.kind = kind;
  if (parent) hierarchy.parentTranscriptID = idOf(*parent);
  summary.chatHierarchy = hierarchy;
  return summary;
}

TranscriptSummary spawned(int number, int parent) { return chat(number, AgentChatKind::subagent, parent); }

TranscriptLibraryQuery query(std::string search = "", std::int64_t limit = 50, std::int64_t offset = 0) {
  TranscriptLibraryQuery result;
  result.search = std::move(search);
  result.limit = limit;
  result.offset = offset;
  return result;
}

/// A tree as text: each node's number, "*" when it matches, and its children in brackets.
std::string shape(const ChatLibraryNode& node) {
  std::string text = std::to_string(std::stoi(node.summary.id.text().substr(24))) + (node.matchesFilter ? "*" : "");
  if (!node.children.empty()) {
    text += "[";
    for (std::size_t index = 0; index < node.children.size(); ++index) {
      if (index > 0) text += " ";
      text += shape(node.children[index]);
    }
    text += "]";
  }
  return text;
}

std::vector<std::string> shapes(const ChatLibraryGroupPage& page) {
  std::vector<std::string> trees;
  trees.reserve(page.groups.size());
  for (const auto& group : page.groups) trees.push_back(shape(group));
  return trees;
}

std::vector<std::string> groupsOf(const std::vector<TranscriptSummary>& summaries,
                                  const TranscriptLibraryQuery& filter = query(), bool internalReviews = false) {
  return shapes(ChatLibraryGroups::page(summaries, filter, internalReviews));
}

TEST(ChatLibraryGroups, NestsSubagentsNewestFirstAtEveryLevel) {
  const std::vector<TranscriptSummary> summaries = {chat(1), spawned(2, 1), spawned(5, 1), spawned(3, 2), chat(4)};
  const auto page = ChatLibraryGroups::page(summaries, query(), false);
  EXPECT_EQ(shapes(page), (std::vector<std::string>{"4*", "1*[5* 2*[3*]]"}));
  EXPECT_EQ(page.groups[1].descendantCount(), 3);
  EXPECT_EQ(page.groups[0].visibleChildren(), nullptr);
  ASSERT_NE(page.groups[1].visibleChildren(), nullptr);
  EXPECT_EQ(page.groups[1].visibleChildren()->size(), 2u);
}

TEST(ChatLibraryGroups, ListsOnlyAgentChatsAndKeepsInternalReviewsApart) {
  TranscriptSummary recording = chat(1);
  recording.source.reset();
  recording.agentProvider.reset();
  TranscriptSummary bySource = chat(2);
  bySource.agentProvider.reset();
  bySource.chatHierarchy.reset();
  const TranscriptSummary review = chat(3, internalReview, 4);
  const std::vector<TranscriptSummary> summaries = {recording, bySource, review, chat(4)};
  EXPECT_EQ(groupsOf(summaries), (std::vector<std::string>{"4*", "2*"}));
  EXPECT_EQ(groupsOf(summaries, query(), true), std::vector<std::string>{"3*"});
}

TEST(ChatLibraryGroups, MakesUnsoundLinksTopLevelGroups) {
  TranscriptSummary otherProvider = spawned(3, 1);
  otherProvider.agentProvider = "claude-code";
  // 6 and 7 name each other; 8 hangs below 6, whose chain loops, so it cannot nest either.
  const std::vector<TranscriptSummary> summaries = {chat(1),       spawned(2, 99), otherProvider, spawned(4, 4),
                                                    spawned(6, 7), spawned(7, 6),  spawned(8, 6), spawned(9, 1)};
  EXPECT_EQ(groupsOf(summaries), (std::vector<std::string>{"8*", "7*", "6*", "4*", "3*", "2*", "1*[9*]"}));
}

TEST(ChatLibraryGroups, BoundsTheChainOfParents) {
  // Chat 0 is the root; chat n hangs below chat n - 1.
  const auto chain = [](int length) {
    std::vector<TranscriptSummary> summaries = {chat(0)};
    for (int number = 1; number <= length; ++number) summaries.push_back(spawned(number, number - 1));
    return summaries;
  };
  // 127 ancestors above the last chat still link it: one tree.
  EXPECT_EQ(ChatLibraryGroups::page(chain(127), query(), false).total, 1);
  // With 128 the last one stands alone.
  const auto page = ChatLibraryGroups::page(chain(128), query(), false);
  EXPECT_EQ(page.total, 2);
  EXPECT_EQ(page.groups[0].summary.id, idOf(128));
  EXPECT_EQ(page.groups[1].descendantCount(), 127);
}

TEST(ChatLibraryGroups, KeepsThePathToEveryMatch) {
  std::vector<TranscriptSummary> summaries = {chat(1),       spawned(2, 1), spawned(3, 2),
                                              spawned(4, 1), chat(5),       spawned(6, 5)};
  summaries[2].title = "Chat 3 deploy";
  summaries[4].title = "Chat 5 DEPLOY plan";
  EXPECT_EQ(groupsOf(summaries, query("  deploy \n")), (std::vector<std::string>{"5*[6]", "1[2[3*]]"}));
  EXPECT_EQ(groupsOf(summaries, query("   ")).size(), 2u);

  // The start of the id in lower case, or of the conversation id in any case.
  EXPECT_EQ(groupsOf(summaries, query(idOf(4).lowercaseText().substr(0, 8))).size(), 2u);  // every id starts alike
  EXPECT_EQ(groupsOf(summaries, query("00000000-0000-4000-8000-000000000004")), std::vector<std::string>{"1[4*]"});
  EXPECT_EQ(groupsOf(summaries, query("CONV-6")), std::vector<std::string>{"5[6*]"});
  EXPECT_TRUE(groupsOf(summaries, query("onv-6")).empty());
}

TEST(ChatLibraryGroups, FiltersBySourceAndDates) {
  std::vector<TranscriptSummary> summaries = {chat(1), chat(2), chat(3)};
  summaries[1].source = "agent-other";
  TranscriptLibraryQuery filter = query();
  filter.source = "agent-codex";
  EXPECT_EQ(groupsOf(summaries, filter), (std::vector<std::string>{"3*", "1*"}));
  filter.source.reset();
  filter.from = summaries[1].startedAt;
  filter.before = summaries[2].startedAt;
  EXPECT_EQ(groupsOf(summaries, filter), std::vector<std::string>{"2*"});
}

TEST(ChatLibraryGroups, PagesTopLevelGroups) {
  std::vector<TranscriptSummary> summaries;
  for (int number = 45; number >= 1; --number) summaries.push_back(chat(number));
  const auto pageOf = [&](std::int64_t limit, std::int64_t offset) {
    return ChatLibraryGroups::page(summaries, query("", limit, offset), false);
  };
  const auto last = pageOf(20, 100);
  EXPECT_EQ(last.offset, 40);
  EXPECT_EQ(last.groups.size(), 5u);
  EXPECT_EQ(last.total, 45);
  EXPECT_FALSE(last.hasMore());
  EXPECT_TRUE(last.hasPrevious());

  const auto middle = pageOf(20, 7);
  EXPECT_EQ(middle.offset, 7);
  ASSERT_EQ(middle.groups.size(), 20u);
  EXPECT_EQ(middle.groups.front().summary.id, idOf(38));  // the 8th newest
  EXPECT_TRUE(middle.hasMore());

  // Groups that fill their last page exactly: an offset past them still shows that page whole.
  EXPECT_EQ(pageOf(15, 100).offset, 30);
  EXPECT_EQ(pageOf(15, 100).groups.size(), 15u);

  EXPECT_EQ(pageOf(0, 0).groups.size(), 1u);
  EXPECT_EQ(pageOf(20, -5).offset, 0);
  EXPECT_FALSE(pageOf(20, -5).hasPrevious());
  for (int number = 46; number <= 300; ++number) summaries.push_back(chat(number));
  EXPECT_EQ(pageOf(500, 0).groups.size(), 200u);

  const auto empty = ChatLibraryGroups::page({}, query(), false);
  EXPECT_EQ(empty, ChatLibraryGroupPage{});
}

TEST(ChatLibraryGroups, OrdersEqualStartsByIdAndCountsTheFirstOfADuplicate) {
  std::vector<TranscriptSummary> summaries = {chat(2), chat(1), chat(3)};
  summaries[0].startedAt = summaries[1].startedAt;
  summaries[2].id = idOf(2);  // a second row of chat 2
  summaries[2].title = "Chat duplicate";
  EXPECT_EQ(groupsOf(summaries), (std::vector<std::string>{"1*", "2*"}));

  std::vector<TranscriptSummary> sorted = {chat(2), chat(1), chat(3)};
  sorted[0].startedAt = sorted[1].startedAt;
  ChatLibraryGroups::sortNewestFirst(sorted);
  EXPECT_EQ(sorted[0].id, idOf(3));
  EXPECT_EQ(sorted[1].id, idOf(1));
}

}  // namespace
}  // namespace tessaryn
