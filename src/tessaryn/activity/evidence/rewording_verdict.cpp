#include "tessaryn/activity/evidence/rewording_verdict.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "tessaryn/activity/text/statement_checks.hpp"
#include "tessaryn/foundation/text/case_mapping.hpp"
#include "tessaryn/foundation/text/regex.hpp"
#include "tessaryn/foundation/text/unicode_properties.hpp"
#include "tessaryn/foundation/text/white_space.hpp"
#include "tessaryn/foundation/text/words.hpp"

namespace tessaryn::ActivityFactualChecks {
namespace {

// Ways a model or a summary attributes a statement to what was on screen, lower-cased.
constexpr auto attributions = std::to_array<std::string_view>({
    "the visible document states that ",
    "the document states that ",
    "the captured text states that ",
    "the source states that ",
    "visible content: ",
    "captured content: ",
});

bool startsWithIgnoringASCIICase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t index = 0; index < prefix.size(); ++index) {
    auto c = static_cast<unsigned char>(text[index]);
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    if (c != static_cast<unsigned char>(prefix[index])) return false;
  }
  return true;
}

std::string_view withoutAttribution(std::string_view statement) {
  for (const std::string_view prefix : attributions) {
    if (startsWithIgnoringASCIICase(statement, prefix)) return trimmed(statement.substr(prefix.size()));
  }
  return statement;
}

std::vector<std::string> numbersOf(const std::string& lowered) {
  static const Regex number(R"([0-9]+(?:[.,:][0-9]+)*)");
  std::vector<std::string> numbers;
  for (const auto& match : number.allMatches(lowered)) numbers.emplace_back(match.text());
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

std::vector<std::string_view> wordsOfLowered(const std::string& lowered) { return wordsOf(lowered, isAlphanumeric); }

}  // namespace

ActivityRewordingVerdict rewordingVerdict(std::string_view statement, std::string_view sentence) {
  const std::string_view claim = withoutAttribution(trimmed(statement));
  const std::string_view seen = trimmed(sentence);
  if (!isRetainableStatement(claim) || !isRetainableStatement(seen)) {
    return ActivityRewordingVerdict::noComparableSentence;
  }
  const std::string loweredClaim = lowercased(claim);
  const std::string loweredSeen = lowercased(seen);
  if (numbersOf(loweredClaim) != numbersOf(loweredSeen)) return ActivityRewordingVerdict::differentNumbers;
  if (wordsOfLowered(loweredClaim) != wordsOfLowered(loweredSeen)) return ActivityRewordingVerdict::differentWords;
  return ActivityRewordingVerdict::sameWords;
}

}  // namespace tessaryn::ActivityFactualChecks
