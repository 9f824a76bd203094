// The instructions are long literals split over many lines, where a dropped space or a slipped
// quote goes unseen; they are also hashed into the keys of a day's cached packets, so any change
// makes every cached packet miss. Their exact lengths, shapes and digests are pinned here.
#include <gtest/gtest.h>

#include <string_view>

#include "tessaryn/activity/synthesis/memory_prompts.hpp"
#include "tessaryn/activity/synthesis/narrative_prompts.hpp"
#include "tessaryn/foundation/core/sha256.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {
namespace {

std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

struct Prompt {
  std::string_view name;
  std::string_view text;
  std::size_t bytes;
  std::size_t characters;
  std::size_t lineFeeds;
  std::string_view digest;
};

TEST(SynthesisPrompts, AreExactlyTheInstructionsModelsAreGiven) {
  const Prompt prompts[] = {
      {"memory instructions", ActivityMemorySynthesis::systemPrompt, 3085, 3065, 8,
       "d2a170a3bd08a3230f6d5d5b74b65c87d3821e545426525b9c30594b13eebf94"},
      {"partial suffix", ActivityMemorySynthesis::partialSuffix, 152, 152, 1,
       "bfa8dbdf716f660a4a302c95624c3a425a6d0ccaec60514fd2747767c9e05eb2"},
      {"final suffix", ActivityMemorySynthesis::finalSuffix, 56, 56, 1,
       "427be11e648bab6813c16bf088df3fc4e661b6b981110a0e4a110b5dd8577f47"},
      {"narrative instructions", ActivityNarrativeSynthesis::writePrompt, 1218, 1218, 9,
       "2f719a73b7187caef282aa73c1da51f5791a222aa016cfb91a590d58434e57d5"},
      {"verification instructions", ActivityNarrativeSynthesis::verifyPrompt, 701, 701, 5,
       "129bff829e872503919090a604819ec57c615675b51bfcee9209ad635b8b1adf"},
  };
  for (const auto& prompt : prompts) {
    SCOPED_TRACE(prompt.name);
    EXPECT_EQ(prompt.text.size(), prompt.bytes);
    EXPECT_EQ(characterCount(prompt.text), prompt.characters);
    EXPECT_EQ(occurrences(prompt.text, "\n"), prompt.lineFeeds);
    EXPECT_FALSE(prompt.text.ends_with("\n"));
    EXPECT_EQ(sha256Hex(prompt.text), prompt.digest);
  }
  // Five paragraphs, each separated from the next by one blank line.
  EXPECT_EQ(occurrences(ActivityMemorySynthesis::systemPrompt, "\n\n"), 4u);
  EXPECT_TRUE(ActivityMemorySynthesis::systemPrompt.starts_with("You write a work-history memory for an AI agent"));
  EXPECT_TRUE(ActivityMemorySynthesis::systemPrompt.ends_with("put them only in factIDs, never inside any text."));
  EXPECT_TRUE(ActivityNarrativeSynthesis::writePrompt.ends_with(
      "Return JSON: {\"claims\":[{\"text\":\"...\",\"factIDs\":[\"E0\"]}]}."));
  EXPECT_TRUE(ActivityNarrativeSynthesis::verifyPrompt.ends_with("Background alone is not current evidence."));
}

}  // namespace
}  // namespace tessaryn
