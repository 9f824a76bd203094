#include "tessaryn/library/search/transcript_search_position.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tessaryn/library/search/search_compaction_schedule.hpp"

namespace tessaryn {
namespace {

Segment passageWith(std::string text, std::optional<std::vector<AgentChatBlock>> blocks = std::nullopt) {
  Segment segment;
  segment.speaker = speaker::Named{"assistant"};
  segment.text = std::move(text);
  segment.agentBlocks = std::move(blocks);
  return segment;
}

AgentChatBlock block(AgentChatBlockKind kind, std::int64_t location, std::int64_t length) {
  AgentChatBlock result;
  result.kind = kind;
  result.location = location;
  result.length = length;
  return result;
}

TranscriptSearchAnchor anchorAt(std::int64_t message, std::int64_t blockIndex, std::int64_t location,
                                std::int64_t length) {
  return {Uuid(), "0123456789abcdef", message, blockIndex, location, length};
}

TEST(TranscriptSearchPosition, PlacesTheAnchorInItsBlock) {
  const std::vector<Segment> segments{
      passageWith("hello world"),
      passageWith(std::string(30, 'x'),
                  std::vector{block(AgentChatBlockKind::text, 0, 10), block(AgentChatBlockKind::toolCall, 10, 20)}),
      passageWith("\xF0\x9F\x98\x80"
                  "abc"),
      passageWith("e\xCC\x81"
                  "e\xCC\x81"
                  "x",
                  std::vector<AgentChatBlock>{}),
  };
  const struct {
    const char* name;
    TranscriptSearchAnchor anchor;
    std::optional<TranscriptSearchPosition> position;
  } cases[] = {
      {"a passage without blocks", anchorAt(0, 0, 6, 5), TranscriptSearchPosition{0, 0, 6, 6}},
      {"a tool block", anchorAt(1, 1, 15, 3), TranscriptSearchPosition{1, 1, 0, 5}},
      {"characters, not UTF-16 units", anchorAt(2, 0, 3, 1), TranscriptSearchPosition{2, 0, 2, 2}},
      {"an empty block list is one block", anchorAt(3, 0, 4, 1), TranscriptSearchPosition{3, 0, 2, 2}},
      {"inside a surrogate pair", anchorAt(2, 0, 1, 1), std::nullopt},
      {"past the end of its block", anchorAt(1, 0, 8, 3), std::nullopt},
      {"before its block", anchorAt(1, 1, 9, 3), std::nullopt},
      {"a block index one too far", anchorAt(1, 2, 15, 3), std::nullopt},
      {"a message index one too far", anchorAt(4, 0, 0, 1), std::nullopt},
      {"a negative message index", anchorAt(-1, 0, 0, 1), std::nullopt},
      {"an end that overflows", anchorAt(0, 0, 1, std::numeric_limits<std::int64_t>::max()), std::nullopt},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(TranscriptSearchPosition::resolve(test.anchor, segments), test.position);
  }

  const std::vector<Segment> hostile{
      passageWith("abc", std::vector{block(AgentChatBlockKind::text, std::numeric_limits<std::int64_t>::max() - 1, 5),
                                     block(AgentChatBlockKind::text, 2, 40)})};
  EXPECT_FALSE(
      TranscriptSearchPosition::resolve(anchorAt(0, 0, std::numeric_limits<std::int64_t>::max() - 1, 1), hostile));
  EXPECT_FALSE(TranscriptSearchPosition::resolve(anchorAt(0, 1, 20, 1), hostile)) << "a block past the text";
}

TEST(SearchCompactionSchedule, IsDueOnlyWhenEveryConditionHolds) {
  using SearchCompactionSchedule::isDue;
  EXPECT_TRUE(isDue(true, true, false, 300, 3600, 300));
  EXPECT_FALSE(isDue(false, true, false, 300, 3600, 300));
  EXPECT_FALSE(isDue(true, false, false, 300, 3600, 300));
  EXPECT_FALSE(isDue(true, true, true, 300, 3600, 300));
  EXPECT_FALSE(isDue(true, true, false, 299.999, 3600, 300));
  EXPECT_FALSE(isDue(true, true, false, 300, 3599.999, 300));
  EXPECT_FALSE(isDue(true, true, false, 300, 3600, 299.999));
  EXPECT_FALSE(isDue(true, true, false, std::nan(""), 3600, 300));
}

}  // namespace
}  // namespace tessaryn
