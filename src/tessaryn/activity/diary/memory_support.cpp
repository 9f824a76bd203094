#include "tessaryn/activity/diary/memory_support.hpp"

#include <algorithm>
#include <string>

#include "tessaryn/foundation/text/case_mapping.hpp"
#include "tessaryn/foundation/text/unicode_properties.hpp"
#include "tessaryn/foundation/text/words.hpp"

namespace tessaryn {
namespace {

constexpr auto attemptLabels = std::to_array<std::string_view>({"Activation attempt:", "Keyboard action attempt:"});

bool isCompletionWord(std::string_view word) {
  const auto& words = ActivityMemorySynthesis::completionWords;
  return std::find(words.begin(), words.end(), word) != words.end();
}

}  // namespace

bool isAttemptEvidence(const std::optional<ActivityEvidenceBasis>& basis, std::string_view text) {
  if (basis != ActivityEvidenceBasis::observedInteraction) return false;
  return std::any_of(attemptLabels.begin(), attemptLabels.end(),
                     [&](std::string_view label) { return text.starts_with(label); });
}

std::vector<std::string> letterWords(std::string_view text) {
  const std::string lower = lowercased(text);
  std::vector<std::string> words;
  for (const std::string_view word : wordsOf(lower, isLetter)) words.emplace_back(word);
  return words;
}

namespace ActivityMemorySynthesis {

bool isSupported(std::string_view text, const std::vector<std::string>& factIDs,
                 const ActivityDiaryCandidatesByID& candidates) {
  bool citesOnlyAttempts = false;
  for (const auto& id : factIDs) {
    const auto found = candidates.find(id);
    if (found == candidates.end()) continue;
    const ActivityDiaryCandidate& candidate = *found->second;
    if (!isAttemptEvidence(candidate.evidenceBasis, candidate.text)) return true;
    citesOnlyAttempts = true;
  }
  if (!citesOnlyAttempts) return true;
  const auto words = letterWords(text);
  return std::none_of(words.begin(), words.end(), isCompletionWord);
}

}  // namespace ActivityMemorySynthesis
}  // namespace tessaryn
