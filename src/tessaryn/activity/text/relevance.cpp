#include "tessaryn/activity/text/relevance.hpp"

#include <array>
#include <string>
#include <vector>

#include "tessaryn/activity/text/attribution.hpp"
#include "tessaryn/foundation/text/case_mapping.hpp"
#include "tessaryn/foundation/text/regex.hpp"
#include "tessaryn/foundation/text/white_space.hpp"
#include "tessaryn/foundation/text/words.hpp"

namespace tessaryn::ActivityRelevance {
namespace {

// The patterns run over the lower-cased text as a whole: "^" and "$" are its two ends.

// Statements that say nothing about the work: installs and switches confirmed, the assistant's own
// questions, the recorder's self-checks and one-word replies.
constexpr auto rejectionPatterns = std::to_array<std::string_view>({
    R"(^(?:the )?updated build is installed[.!]?$)",
    R"(^(?:the )?updated build is installed, with .*(?:fix|counters)[.!]?$)",
    R"(^model changed from .+ to .+[.!]?$)",
    R"(^which app did you use for .*[?]$)",
    R"(^(?:please )?repeat (?:command|cmd)[-– ]c.*$)",
    R"(^tell (?:the )?orchestrator to run it.*$)",
    R"(^are you sure you want to .*[?]$)",
    R"(^(?:can|could) you answer (?:the )?.*(?:interview|tasks) questions[?]$)",
    R"(^(?:the running recorder confirms )?input monitoring is (?:allowed|enabled)[.!]?$)",
    R"(^interaction capture is working, and the processing queue has caught up[.!]?$)",
    R"(^clipboard[- ]text capture remains off, and the processing queue is caught up[.!]?$)",
    R"(^(?:done|yes|okay|ok|thanks|thank you|continue|go ahead)[.!]?$)",
});

struct Family {
  std::string_view pattern;
  std::int64_t weight;
};

// Each family adds its weight once, however often it matches.
constexpr auto families = std::to_array<Family>({
    {R"(\b(?:because|due to|so that|root cause|reasons?|rationale|tradeoffs?|instead of|rather than|compared with)\b)",
     4},  // reasons
    {R"(\b(?:blocked|blocking|requires?|must|unless|until|pending|unresolved|unanswered|cannot|can't|not approved)\b)",
     4},                                                                                    // blockers
    {R"(\b(?:decided|chose|chosen|selected|agreed|next|resume|remaining)\b)", 3},           // decisions
    {R"(\b(?:passed|failed|created|verified|fixed|regression|unsupported|invalid)\b)", 3},  // outcomes
    {R"((?:\b[A-Za-z]+-)?[0-9]+|#)", 2},                                                    // identifiers
    {R"(^(?:ran|guard|check|run|fix|add|update|verify|investigate|await|return)\b)", 2},    // imperative start
});

// A long question asks for something; a short one is often the interface's own.
constexpr std::size_t longQuestionWords = 7;
constexpr std::int64_t baseScore = 1;
constexpr std::int64_t longQuestionScore = 3;

const std::vector<Regex>& rejections() {
  static const std::vector<Regex> regexes(rejectionPatterns.begin(), rejectionPatterns.end());
  return regexes;
}

struct CompiledFamily {
  Regex regex;
  std::int64_t weight;
};

const std::vector<CompiledFamily>& compiledFamilies() {
  static const std::vector<CompiledFamily> compiled = [] {
    std::vector<CompiledFamily> list;
    list.reserve(families.size());
    for (const Family& family : families) list.push_back({Regex(family.pattern), family.weight});
    return list;
  }();
  return compiled;
}

bool isRejected(std::string_view text) {
  for (const Regex& rejection : rejections()) {
    if (rejection.matches(text)) return true;
  }
  return false;
}

std::int64_t base(std::string_view text) {
  const bool longQuestion = text.ends_with('?') && splitOnWhitespace(text).size() >= longQuestionWords;
  return longQuestion ? longQuestionScore : baseScore;
}

}  // namespace

std::int64_t score(std::string_view text) {
  const std::string lowered = lowercased(text);
  std::string_view normalized = trimmed(std::string_view(lowered));
  normalized = ActivityAttribution::withoutLowercasedPrefixes(normalized);
  if (isRejected(normalized)) return 0;

  std::int64_t total = base(normalized);
  for (const CompiledFamily& family : compiledFamilies()) {
    if (family.regex.matches(normalized)) total += family.weight;
  }
  return total;
}

}  // namespace tessaryn::ActivityRelevance
