#include "tessaryn/activity/synthesis/memory_finishing.hpp"

#include <gtest/gtest.h>

#include <random>

#include "support/diary_fixtures.hpp"
#include "support/present.hpp"
#include "tessaryn/activity/diary/memory.hpp"
#include "tessaryn/foundation/text/regex.hpp"
#include "tessaryn/foundation/text/text_error.hpp"

namespace tessaryn {
namespace {

using namespace ActivityMemorySynthesis;

std::vector<Node> packetOf(std::size_t count) {
  std::vector<Node> nodes;
  nodes.reserve(count);
  for (std::size_t index = 0; index < count; ++index) {
    nodes.push_back({"Evidence " + std::to_string(index), {"f" + std::to_string(index)}, "line"});
  }
  return nodes;
}

struct Finisher {
  std::vector<ActivityDiaryCandidate> candidates;
  ActivityDiaryCandidatesByID byID;
  std::vector<Node> nodes = packetOf(5);
  std::int64_t dropped = 0;

  Finisher() {
    for (std::size_t index = 0; index < 5; ++index) {
      candidates.push_back(ActivityDiaryCandidate::of(testing::diaryFact("f" + std::to_string(index), "Seen.")));
    }
    candidates[3].evidenceBasis = ActivityEvidenceBasis::observedInteraction;
    candidates[3].text = "Activation attempt: Merge";
    byID = testing::present(candidatesByID(candidates));
  }

  ActivityMemoryDraft finish(const ActivityMemoryDraft& draft) { return finishDraft(draft, nodes, byID, dropped); }
};

ActivityMemoryDraft draftWith(std::vector<ActivityMemoryItem> items) {
  ActivityMemoryDraft draft{"Release", "You prepared the release.", "The release was prepared.", {}, {}, {}, {}};
  draft.sections = {{"Release", std::move(items)}};
  return draft;
}

TEST(ActivityMemoryFinishing, RemovesCitationsAndReplacesLinks) {
  EXPECT_EQ(cleanedText("The build failed [E2, E4]."), "The build failed.");
  EXPECT_EQ(cleanedText("It was fixed (E1; E3) today"), "It was fixed today");
  EXPECT_EQ(cleanedText("Pinned [E1 E2 , E3]"), "Pinned");
  EXPECT_EQ(cleanedText("See https://example.com/a?b=1."), "See [link].");
  EXPECT_EQ(cleanedText("Open www.example.com, then file:///tmp/x!"), "Open [link], then [link]!");
  EXPECT_EQ(cleanedText("  a  b   c    d  "), "a b  c  d");
  EXPECT_EQ(cleanedText("E2 stays, [E] stays"), "E2 stays, [E] stays");
}

// The address patterns are written so that they run in one pass; they must still find exactly what
// the lazy form they replace finds.
TEST(ActivityMemoryFinishing, FindsTheSameAddressesAsTheLazyPatterns) {
  const std::vector<Regex> lazy = {
      Regex(R"((?i)\b(?:https?|file):(?://)?[^\s<>"')\]]*?(?=[.,;:!?]*(?:[\s<>"')\]]|$)))"),
      Regex(R"((?i)\bwww\.[^\s<>"')\]]*?(?=[.,;:!?]*(?:[\s<>"')\]]|$)))"),
  };
  const std::vector<std::string> pieces = {"http:", "HTTPS://", "file:", "www.", "a", "9",  ".", ",",
                                           ";",     ":",        "!",     "?",    " ", "\n", ")", "]",
                                           "\"",    "'",        "<",     "/",    "(", "[",  "é", "x.y"};
  std::mt19937 random(7);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 12);
    for (int index = 0; index < length; ++index) text += pieces[random() % pieces.size()];
    std::string expected = text;
    for (const auto& pattern : lazy) expected = pattern.replaceAll(expected, "[link]");
    ASSERT_EQ(replacingLinks(text), expected) << text;
  }
}

TEST(ActivityMemoryFinishing, CountsAnUnreadableTextAsEmpty) {
  // A long run of references without a closing bracket takes the citation pattern past its limits.
  std::string unclosed = "[";
  while (unclosed.size() < 1'000'000) unclosed += "E1 , ";
  EXPECT_THROW(strippingCitations(unclosed), RegexMatchError);
  EXPECT_EQ(cleanedText(unclosed), "");
  // Runs that once took the address pattern past its limit now read in one pass.
  EXPECT_EQ(cleanedText("http:" + std::string(100'000, '.') + "x"), "[link]");
  EXPECT_EQ(cleanedText(std::string(100'000, ' ') + "x[E1]"), "x");
}

TEST(ActivityMemoryFinishing, ResolvesPacketReferencesToCandidates) {
  const auto nodes = packetOf(5);
  EXPECT_EQ(
      resolvedFactIDs({"E4", "E2", "E2", "E9", "E02", "E-1", "E 1", "e1", "E", "E99999999999999999999999"}, nodes),
      (std::vector<std::string>{"f2", "f4"}));
  std::vector<Node> merged = {{"a", {"f7", "f1"}, ""}, {"b", {"f1", "f3"}, ""}};
  EXPECT_EQ(resolvedFactIDs({"E0", "E1"}, merged), (std::vector<std::string>{"f1", "f3", "f7"}));
}

TEST(ActivityMemoryFinishing, KeepsOnlyItemsItsEvidenceSupports) {
  Finisher finisher;
  const auto finished = finisher.finish(draftWith({
      {"The build failed [E2, E4].", {"E2", "E4"}},
      {"Only an invented reference.", {"E9"}},
      {"One real reference.", {"E1", "E9"}},
      {"You merged the pull request.", {"E3"}},
      {"You attempted the merge.", {"E3"}},
      {"A carriage\rreturn.", {"E0"}},
  }));
  ASSERT_EQ(finished.sections.size(), 1u);
  const auto& items = finished.sections[0].items;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0], (ActivityMemoryItem{"The build failed.", {"f2", "f4"}}));
  EXPECT_EQ(items[1].factIDs, std::vector<std::string>{"f1"});
  EXPECT_EQ(items[2].text, "You attempted the merge.");
  EXPECT_EQ(finisher.dropped, 3);
}

TEST(ActivityMemoryFinishing, LooksOnlyAtWhatAMemoryCanHold) {
  Finisher finisher;
  auto draft = draftWith(std::vector<ActivityMemoryItem>(13, {"Seen.", {"E0"}}));
  draft.sections.resize(9, draft.sections[0]);
  draft.sections[1].heading = std::string(121, 'h');
  draft.sections[2].heading = "  Padded heading";
  draft.sections[3].items = {{"Dropped.", {"E9"}}};
  draft.openItems = std::vector<ActivityMemoryItem>(13, {"Pending.", {"E1"}});
  std::vector<std::string> everything;
  everything.reserve(5);
  for (int index = 0; index < 5; ++index) everything.push_back("E" + std::to_string(index));
  draft.entities = std::vector<ActivityMemoryEntity>(25, {"PR #12", "The pull request.", {}});
  draft.entities[0].factIDs = everything;
  const auto finished = finisher.finish(draft);
  EXPECT_EQ(finished.sections.size(), 6u);
  EXPECT_EQ(finished.sections[0].items.size(), 12u);
  EXPECT_EQ(finished.sections[1].heading, "  Padded heading");
  EXPECT_EQ(finished.openItems.size(), 12u);
  EXPECT_EQ(finished.entities.size(), 24u);
  EXPECT_EQ(finished.entities[0].factIDs.size(), 5u);
  EXPECT_TRUE(finished.entities[1].factIDs.empty());
  EXPECT_EQ(finisher.dropped, 1);
}

TEST(ActivityMemoryFinishing, DropsAnEntityThatCitesMoreThanAMemoryMay) {
  Finisher finisher;
  for (std::size_t index = 5; index < 70; ++index) {
    finisher.nodes.push_back({"More", {"g" + std::to_string(index)}, "line"});
  }
  std::vector<std::string> all;
  all.reserve(70);
  for (std::size_t index = 0; index < 70; ++index) all.push_back("E" + std::to_string(index));
  auto draft = draftWith({{"Seen.", {"E0"}}});
  draft.entities = {{"Everything", "Cites every node.", all}, {"Bad\rname", "Meaning.", {}}};
  EXPECT_TRUE(finisher.finish(draft).entities.empty());
  EXPECT_EQ(finisher.dropped, 2);
}

TEST(ActivityMemoryFinishing, FallsBackForTopLevelTexts) {
  Finisher finisher;
  auto draft = draftWith({{"Seen.", {"E0"}}});
  draft.title = std::string(130, 't');
  draft.description = std::string(650, 'd');
  draft.summary = "Read the notes at https://x.y and www.example.com.";
  draft.priorContext = "   ";
  const auto finished = finisher.finish(draft);
  EXPECT_EQ(finished.title, "Activity account");
  EXPECT_EQ(finished.description, std::string(600, 'd'));
  EXPECT_EQ(finished.summary, "Read the notes at [link] and [link].");
  EXPECT_FALSE(finished.priorContext);
  EXPECT_EQ(finisher.dropped, 0);

  // A scheme inside a word is no address, so cleaning leaves it, and the text still breaks the rule:
  // its fallback keeps what the rule allows.
  draft.summary = "Built the Makefile:\rthen ran xhttps:x and file::: and http:";
  const auto fallen = finisher.finish(draft);
  EXPECT_EQ(fallen.summary, "Built the Makefilethen ran xs:x and [link]:: and [link]");
  EXPECT_TRUE(ActivityMemory::checkedText(fallen.summary, ActivityMemory::maximumSummaryCharacters));
  draft.description = "\r";
  EXPECT_FALSE(ActivityMemory::checkedText(finisher.finish(draft).description, 600));
}

}  // namespace
}  // namespace tessaryn
