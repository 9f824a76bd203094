// Belongs to diary.hpp: the text of a source-based diary, its chosen facts grouped by source.

#include <algorithm>
#include <unordered_map>

#include "tessaryn/activity/diary/diary.hpp"
#include "tessaryn/activity/evidence/story.hpp"
#include "tessaryn/foundation/core/case_name.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {
namespace {

constexpr std::string_view noFactsText = "Activity was observed; no supported work details were retained.";
constexpr std::string_view noneChosenText = "Activity was observed; no complete supported work details were retained.";

constexpr std::int64_t textBudgetCharacters = 5500;
constexpr std::int64_t fewestFacts = 1;
constexpr std::int64_t mostFacts = 10;
// A kept block also costs the blank line that joins it to the next.
constexpr std::size_t blockSeparatorCharacters = 2;

// Each heading says what the capture could not confirm about what it saw.
std::string_view heading(ActivityEvidenceBasis basis) {
  switch (basis) {
    case ActivityEvidenceBasis::draft:
      return "Observed draft (submission unverified)";
    case ActivityEvidenceBasis::clipboard:
      return "Observed clipboard excerpt (transfer unverified)";
    case ActivityEvidenceBasis::observedInteraction:
      return "Observed interaction";
    case ActivityEvidenceBasis::visibleMaterial:
      break;
  }
  return "Visible material (original event time unverified)";
}

ActivityEvidenceBasis basisOf(const ActivityDiaryFact& fact) {
  return fact.evidenceBasis.value_or(ActivityEvidenceBasis::visibleMaterial);
}

// A development read on screen is only what the source says happened.
std::string lineOf(const ActivityDiaryFact& fact) {
  std::string_view label = ActivityStory::facet(fact.text);
  if (label == "Reported development" && basisOf(fact) != ActivityEvidenceBasis::observedInteraction) {
    label = "Source reports";
  }
  return std::string(label) + ": " + std::string(ActivityStory::statementText(fact.text));
}

struct Block {
  ActivityEvidenceBasis basis;
  std::string subject;
  std::vector<std::string> lines;

  std::string text() const {
    std::string text = std::string(heading(basis)) + " \u00B7 " + subject;
    for (const auto& line : lines) text += "\n" + line;
    return text;
  }
};

std::vector<Block> blocksBySource(std::vector<ActivityDiaryFact> facts) {
  std::stable_sort(facts.begin(), facts.end(),
                   [](const ActivityDiaryFact& a, const ActivityDiaryFact& b) { return a.observedAt < b.observedAt; });
  std::vector<Block> blocks;
  std::unordered_map<std::string, std::size_t> blockOfKey;
  for (const auto& fact : facts) {
    const auto key = std::string(caseName(basisOf(fact))) + ":" + ActivityDiary::sourceKey(fact);
    const auto [found, added] = blockOfKey.try_emplace(key, blocks.size());
    if (added) blocks.push_back({basisOf(fact), fact.subject, {}});
    auto& lines = blocks[found->second].lines;
    auto line = lineOf(fact);
    if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(std::move(line));
  }
  return blocks;
}

}  // namespace

std::string ActivityDiary::sourceBasedText(const std::vector<ActivityDiaryFact>& facts,
                                           const std::vector<std::string>& preferredIDs, std::int64_t count) {
  if (facts.empty()) return std::string(noFactsText);
  const auto limit = static_cast<std::size_t>(std::clamp(count, fewestFacts, mostFacts));
  auto selected = selectFacts(facts, limit, textBudgetCharacters, preferredIDs);
  if (selected.empty()) return std::string(noneChosenText);

  std::string text;
  std::size_t keptCharacters = 0;
  for (const auto& block : blocksBySource(std::move(selected))) {
    const auto blockText = block.text();
    const std::size_t cost = characterCount(blockText) + blockSeparatorCharacters;
    if (keptCharacters + cost > static_cast<std::size_t>(textBudgetCharacters)) continue;
    keptCharacters += cost;
    if (!text.empty()) text += "\n\n";
    text += blockText;
  }
  return text;
}

}  // namespace tessaryn
