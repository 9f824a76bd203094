#include "tessaryn/activity/evidence/story.hpp"

#include <array>
#include <vector>

#include "tessaryn/activity/evidence/semantic_selection.hpp"
#include "tessaryn/activity/text/attribution.hpp"
#include "tessaryn/activity/text/statement_checks.hpp"
#include "tessaryn/activity/text/useful_statement.hpp"
#include "tessaryn/foundation/text/case_mapping.hpp"
#include "tessaryn/foundation/text/regex.hpp"
#include "tessaryn/foundation/text/white_space.hpp"

namespace tessaryn::ActivityStory {
namespace {

struct FacetRule {
  std::string_view facet;
  std::string_view pattern;  ///< Empty for the rules that are plain prefix or suffix tests.
};

// In order; the first that applies gives the facet. Rules 2 and 3 are the "?" and "so that " tests.
constexpr auto facetRules = std::to_array<FacetRule>({
    {"Open / next",
     "\\b(?:next step|remaining (?:work|tasks?|questions?|issues?|steps?)|still needs?|will check|i\u2019ll check|i'll "
     "check|i\u2019m checking|i'm checking|need to confirm|awaiting|unanswered)\\b"},
    {"Reason / tradeoff", R"(\b(?:because|root cause|so that|rather than|instead of|tradeoff)\b)"},
    {"Choice / direction", R"(\b(?:decided|chose|chosen|agreed|prefer|recommend|superseded)\b)"},
    {"Constraint / blocker", R"(\b(?:blocked|failed|unresolved|cannot|can't|must|unless|until|requires?)\b)"},
    {"Question / goal", R"(\b(?:goal|trying to|want to|aim to)\b)"},
    {"Consideration", R"(\b(?:may|might|could|would|should|if|will|pending|proposed|planned)\b)"},
    {"Reported development",
     R"(\b(?:implemented|fixed|added|created|updated|verified|passed|changed|remains|unchanged|now)\b)"},
});

const std::vector<Regex>& facetPatterns() {
  static const std::vector<Regex> patterns = [] {
    std::vector<Regex> compiled;
    compiled.reserve(facetRules.size());
    for (const FacetRule& rule : facetRules) compiled.emplace_back(rule.pattern);
    return compiled;
  }();
  return patterns;
}

}  // namespace

std::string_view statementText(std::string_view text) {
  // A story line also drops the label of a request or a question seen on screen, one prefix at most.
  return ActivityAttribution::withoutFirstOf(trimmed(text), ActivityAttribution::labelPrefixes);
}

bool isStoryStatement(std::string_view text) {
  static const Regex remark(R"(, which is (?:the right|a good|a useful) (?:issue|question|approach|way))");
  const std::string_view statement = statementText(text);
  const std::string lower = lowercased(statement);
  if (lower.starts_with("allow your assistant to ") || remark.matches(lower)) return false;
  if (!ActivityFactualChecks::isRetainableStatement(statement) || !ActivityRecall::isUsefulStatement(statement)) {
    return false;
  }
  return !ActivitySemanticSelection::isBoilerplate(statement);
}

std::string_view facet(std::string_view text) {
  const std::string lower = lowercased(statementText(text));
  const auto& patterns = facetPatterns();
  if (patterns[0].matches(lower)) return facetRules[0].facet;
  if (lower.ends_with('?')) return "Question / goal";
  if (lower.starts_with("so that ")) return "Context";
  for (std::size_t index = 1; index < facetRules.size(); ++index) {
    if (patterns[index].matches(lower)) return facetRules[index].facet;
  }
  return "Context";
}

}  // namespace tessaryn::ActivityStory
