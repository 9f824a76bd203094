#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "store_fixture.hpp"
#include "support/present.hpp"
#include "tessaryn/library/store/library_order.hpp"
#include "tessaryn/library/store/transcript_library_query.hpp"
#include "tessaryn/library/store/transcript_text_page.hpp"

namespace tessaryn {
namespace {

using testing::present;

using testing::dateAt;
using testing::passage;

const Date nine = dateAt("2024-05-01T09:00:00.000Z");

TranscriptSummary rowAt(Date startedAt, std::string title = "Meeting") {
  TranscriptSummary row;
  row.id = Uuid::random();
  row.title = std::move(title);
  row.startedAt = startedAt;
  return row;
}

TranscriptLibraryQuery recordings(std::int64_t offset = 0, std::int64_t limit = 20) {
  TranscriptLibraryQuery query;
  query.offset = offset;
  query.limit = limit;
  return query;
}

TEST(TranscriptLibraryQuery, ClampsThePageToTheRowsThatPass) {
  std::vector<TranscriptSummary> rows;
  rows.reserve(45);
  for (int index = 0; index < 45; ++index) rows.push_back(rowAt(nine - index * 60.0));
  const struct {
    std::int64_t offset;
    std::int64_t limit;
    std::int64_t first;
    std::size_t count;
  } cases[] = {
      {0, 20, 0, 20},  {40, 20, 40, 5}, {100, 20, 40, 5}, {7, 20, 7, 20},
      {-3, 20, 0, 20}, {0, 0, 0, 1},    {0, -5, 0, 1},    {0, 1000, 0, 45},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::to_string(test.offset) + " by " + std::to_string(test.limit));
    const auto page = recordings(test.offset, test.limit).page(rows);
    EXPECT_EQ(page.total, 45);
    EXPECT_EQ(page.offset, test.first);
    ASSERT_EQ(page.rows.size(), test.count);
    EXPECT_EQ(page.rows.front().id, rows[static_cast<std::size_t>(test.first)].id);
  }
  std::vector<TranscriptSummary> many(300, rowAt(nine));
  EXPECT_EQ(recordings(0, 1000).page(many).rows.size(), 200u);
  // Rows that fill their last page exactly: an offset past them still shows that page whole.
  const std::vector<TranscriptSummary> forty(rows.begin(), rows.begin() + 40);
  const auto last = recordings(100, 20).page(forty);
  EXPECT_EQ(last.offset, 20);
  EXPECT_EQ(last.rows.size(), 20u);

  const auto none = recordings(30).page({});
  EXPECT_TRUE(none.rows.empty());
  EXPECT_EQ(none.total, 0);
  EXPECT_EQ(none.offset, 0);
}

TEST(TranscriptLibraryQuery, FiltersByKindSourceTimeAndText) {
  TranscriptSummary chatByProvider = rowAt(nine, "Provider chat");
  chatByProvider.agentProvider = "codex";
  chatByProvider.source = "tessaryn";
  TranscriptSummary chatBySource = rowAt(nine, "Source chat");
  chatBySource.source = "agent-codex";
  TranscriptSummary ownRecording = rowAt(nine, "Weekly sync");
  TranscriptSummary imported = rowAt(nine + 60, "Imported call");
  imported.source = "zoom";

  const auto titles = [&](const TranscriptLibraryQuery& query) {
    std::vector<std::string> found;
    for (const auto& row : query.page({chatByProvider, chatBySource, ownRecording, imported}).rows) {
      found.push_back(row.title);
    }
    std::ranges::sort(found);
    return found;
  };
  using Titles = std::vector<std::string>;

  TranscriptLibraryQuery query = recordings();
  EXPECT_EQ(titles(query), (Titles{"Imported call", "Weekly sync"}));
  query.chats = true;
  EXPECT_EQ(titles(query), (Titles{"Provider chat", "Source chat"}));

  query = recordings();
  query.source = "tessaryn";
  EXPECT_EQ(titles(query), Titles{"Weekly sync"});
  query.source.reset();
  query.from = nine + 60;
  EXPECT_EQ(titles(query), Titles{"Imported call"}) << "from lets its own instant pass";
  query.from.reset();
  query.before = nine + 60;
  EXPECT_EQ(titles(query), Titles{"Weekly sync"}) << "before excludes its own instant";
  query.before.reset();

  query.search = "  weekly \n";
  EXPECT_EQ(titles(query), Titles{"Weekly sync"});
  query.search = ownRecording.id.text().substr(0, 4);
  EXPECT_EQ(titles(query), Titles{"Weekly sync"}) << "an id's start in either case";
  query.search = "sync " + ownRecording.id.lowercaseText().substr(0, 4);
  EXPECT_TRUE(titles(query).empty()) << "text and id do not combine";
}

TEST(LibraryOrder, SortsNewestFirstThenByIdText) {
  TranscriptSummary a = rowAt(nine);
  TranscriptSummary b = rowAt(nine);
  TranscriptSummary newest = rowAt(nine + 1);
  a.id = present(Uuid::parse("B0000000-0000-4000-8000-000000000000"));
  b.id = present(Uuid::parse("a0000000-0000-4000-8000-000000000000"));
  std::vector rows{a, newest, b};
  sortNewestFirst(rows);
  EXPECT_EQ(rows, (std::vector{newest, b, a}));
  EXPECT_EQ(recordings().page({a, newest, b}).rows, rows);
}

std::vector<Segment> chatOf(std::vector<std::string> texts) {
  std::vector<Segment> segments;
  for (auto& text : texts) {
    Segment segment = passage(speaker::Named{"user"}, 0, 0, std::move(text));
    segment.agentBlocks = std::vector{AgentChatBlock{AgentChatBlockKind::text, std::nullopt, std::nullopt, 0, 3}};
    segments.push_back(std::move(segment));
  }
  return segments;
}

std::vector<std::string> textsOf(const TranscriptTextPage& page) {
  std::vector<std::string> texts;
  texts.reserve(page.segments.size());
  for (const auto& segment : page.segments) texts.push_back(segment.text);
  return texts;
}

TEST(TranscriptTextPage, CutsTextsToTheBudgetAndTheLimit) {
  using Texts = std::vector<std::string>;
  using Cursor = TranscriptTextCursor;
  const auto segments = chatOf({"abcdef", "gh"});
  const struct {
    const char* name;
    Cursor from;
    std::int64_t budget;
    std::int64_t limit;
    Texts texts;
    bool continuation;
    std::optional<Cursor> next;
  } cases[] = {
      {"inside the first text", {0, 0}, 4, 10, {"abcd"}, false, Cursor{0, 4}},
      {"on to the end", {0, 4}, 4, 10, {"ef", "gh"}, true, std::nullopt},
      {"budget spent at a text's end", {0, 0}, 6, 10, {"abcdef"}, false, Cursor{1, 0}},
      {"one piece", {0, 0}, 100, 1, {"abcdef"}, false, Cursor{1, 0}},
      {"a limit of 0 is 1", {0, 0}, 100, 0, {"abcdef"}, false, Cursor{1, 0}},
      {"an offset past the end", {0, 9}, 100, 10, {"", "gh"}, true, std::nullopt},
      {"a budget of 0 is 1", {0, 0}, 0, 10, {"a"}, false, Cursor{0, 1}},
      {"past the last message", {5, 0}, 100, 10, {}, false, std::nullopt},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const auto page = TranscriptTextPage::make(segments, test.from, test.budget, test.limit);
    EXPECT_EQ(textsOf(page), test.texts);
    EXPECT_EQ(page.firstMessage, test.from.message);
    EXPECT_EQ(page.continuation, test.continuation);
    EXPECT_EQ(page.next, test.next);
  }
  const auto page = TranscriptTextPage::make(segments, {0, 2}, 2, 10);
  EXPECT_EQ(page.segments.front().agentBlocks, segments.front().agentBlocks) << "blocks still refer to the whole text";
}

TEST(TranscriptTextPage, CountsUserPerceivedCharactersAndEmptyTexts) {
  const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
  const std::string accented = "e\xCC\x81";
  const auto segments = chatOf({family + accented + "x", "", "yz"});
  const auto first = TranscriptTextPage::make(segments, {0, 0}, 2, 10);
  EXPECT_EQ(textsOf(first), std::vector<std::string>{family + accented});
  EXPECT_EQ(first.next, (TranscriptTextCursor{0, 2}));
  const auto second = TranscriptTextPage::make(segments, present(first.next), 10, 2);
  EXPECT_EQ(textsOf(second), (std::vector<std::string>{"x", ""})) << "an empty text is a piece of its own";
  EXPECT_EQ(second.next, (TranscriptTextCursor{2, 0}));
}

}  // namespace
}  // namespace tessaryn
