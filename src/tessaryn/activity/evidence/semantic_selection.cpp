#include "tessaryn/activity/evidence/semantic_selection.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "tessaryn/activity/evidence/content_deduplication.hpp"
#include "tessaryn/activity/evidence/excerpt_selection.hpp"
#include "tessaryn/activity/text/attribution.hpp"
#include "tessaryn/activity/text/relevance.hpp"
#include "tessaryn/foundation/core/one_of.hpp"
#include "tessaryn/foundation/text/case_mapping.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/foundation/text/regex.hpp"
#include "tessaryn/foundation/text/text_error.hpp"
#include "tessaryn/foundation/text/unicode_properties.hpp"
#include "tessaryn/foundation/text/utf8.hpp"
#include "tessaryn/foundation/text/words.hpp"

namespace tessaryn::ActivitySemanticSelection {
namespace {

// --- Tables ---

constexpr std::string_view qualificationsPattern =
    R"(\b(?:not|never|cannot|only|unless|until|before|after|without|except|because|unchanged|still|pending|next|then|remaining|started|stopped|running|paused|enabled|disabled|prefer[a-z]*|want[a-z]*|target[a-z]*|cho[os][a-z]*|decid[a-z]*|agre[a-z]*|pass[a-z]*|fail[a-z]*|approv[a-z]*|reject[a-z]*|deni[a-z]*|disabl[a-z]*)\b|n't\b)";
constexpr std::string_view identifiersPattern = R"([a-z0-9_./#-]*[0-9][a-z0-9_./#-]*)";
constexpr std::string_view unitsPattern = R"(\b[0-9]+(?:\.[0-9]+)?\s+[a-z%]+(?:/[a-z]+)?\b)";
constexpr std::string_view namesPattern = R"(\b[A-Z][A-Za-z0-9]*\b)";

constexpr auto stopWordList =
    std::to_array<std::string_view>({"a",  "an",  "the", "to",   "of",   "in", "on",  "and",  "or",   "for",
                                     "is", "are", "was", "were", "with", "it", "its", "this", "that", "from"});

constexpr auto nameExclusions = std::to_array<std::string_view>({
    "a",      "an",     "the",        "this",      "that",   "it",         "we",        "they",
    "you",    "your",   "i",          "most",      "saved",  "navigation", "created",   "committing",
    "next",   "ran",    "guard",      "problem",   "return", "keep",       "accepting", "will",
    "please", "latest", "validation", "typecheck", "all",    "tests",      "build",
});

constexpr auto passingCheckVocabulary = std::to_array<std::string_view>({
    "all",       "latest",    "local",    "validation", "tests",      "test",    "type",       "check",
    "typecheck", "checks",    "schema",   "governance", "production", "build",   "deployment", "dry",
    "run",       "github",    "ci",       "astro",      "and",        "plus",    "passed",     "pass",
    "passes",    "including", "specific", "library",    "module",     "browser", "phone",      "desktop",
});

constexpr auto passWords = std::to_array<std::string_view>({"passed", "pass", "passes"});
constexpr auto checkSubjects = std::to_array<std::string_view>({"tests", "build", "validation"});

constexpr std::u32string_view operatorCharacters = U"<>=+*/%|&\u2264\u2265\u2260";

// --- Term patterns ---

using TermTable = std::map<TermPattern, Regex>;

// A pattern that does not compile is left out: it gives empty term sets, which compare equal.
std::optional<Regex> compiledTermPattern(TermPattern pattern) {
  try {
    return Regex(rawValue(pattern));
  } catch (const RegexPatternError&) {
    return std::nullopt;
  }
}

const TermTable& termExpressions() {
  static const TermTable table = [] {
    TermTable built;
    for (const TermPattern pattern : allTermPatterns) {
      if (auto regex = compiledTermPattern(pattern)) built.emplace(pattern, std::move(*regex));
    }
    return built;
  }();
  return table;
}

std::set<std::string> stopWordSet() { return {stopWordList.begin(), stopWordList.end()}; }

std::string operatorString(std::string_view normalized) {
  std::string operators;
  for (const char32_t c : CodePoints(normalized)) {
    if (operatorCharacters.find(c) != std::u32string_view::npos) appendUtf8(operators, c);
  }
  return operators;
}

bool isAllNumbers(std::string_view piece) {
  for (const char32_t c : CodePoints(piece)) {
    if (!isNumber(c)) return false;
  }
  return !piece.empty();
}

// --- Statement rank ---

struct RankPatterns {
  Regex negatedImplication{R"(\b(?:doesn't|does not|not necessarily)\b.*\b(?:mean|prove|establish|guarantee|imply)\b)"};
  Regex restriction{R"(\b(?:only|never|must|unless|until|without|not)\b)"};
  Regex test{R"(\b(?:test|tests|regression)\b)"};
  Regex passOrFail{R"(\b(?:pass|passes|passed|fail|fails|failed)\b)"};
  Regex ranTests{R"(^(?:ran|run)\b.*\btests?\b)"};
  Regex partialResult{R"(\b(?:partially|partial|most of|unchanged)\b)"};
  Regex stop{R"(\b(?:stopped|paus(?:e|ed|ing))\b)"};
  Regex doneWork{R"(\b(?:implemented|deployed|added|created|rebuilt)\b)"};
  Regex implemented{R"(\bimplemented\b)"};
  Regex failure{R"(\b(?:failed|failure|error|conflicts?|crash|blocked|never runs)\b)"};
  Regex cause{R"(\b(?:because|root cause|depend(?:s|ency)? on|isn't in|not in)\b)"};
  Regex moreThan{R"(\bmore than\b)"};
  Regex responsibility{R"(\b(?:ownership|responsibilities|calibrat[a-z]*|hands-on)\b)"};
  Regex preference{R"(\b(?:i (?:would |want to |prefer to )?(?:target|choose|select|own)|my preference)\b)"};
};

const RankPatterns& rankPatterns() {
  static const RankPatterns patterns;
  return patterns;
}

constexpr std::size_t fewestDoneWorkWords = 6;
constexpr std::size_t fewestImplementedCharacters = 100;

// --- Boilerplate ---

constexpr auto boilerplateBefore = std::to_array<std::string_view>({
    R"(^(?:short answer|in short):?\s*(?:not (?:yet|systematically)|yes|no|done|it depends)\b)",
    R"(^what should we (?:build|work on|do)(?: in [^?]+)?[?]$)",
    R"(^(?:drop|add) (?:one|this) into your project as (?:a )?design reference\b)",
    R"(^browse independent design system analyses\b)",
    R"(^ran [0-9]+ commands?\b)",
    R"(^(?:nothing happens without (?:that|this) yes\b|if not,|source: map next step\b))",
    R"(^(?:could|can) you (?:please )?help (?:us |me )?with (?:this|that)[?]$)",
    R"(^(?:mention @[^ ]+ in a comment|illustrative data|simulation only|demo data)\b)",
    R"(^.+ added .+ and [0-9]+ others? to the chat[.!]?$)",
    R"(^(?:classic|typical) [^.!?]+, not (?:a|an|the)\b)",
    R"(^you can also (?:merge|edit|change) this (?:with|using)\b)",
    R"(^(?:implemented or verified|implemented|verified) in the [a-z]+ [0-9]+ production release[.!]?$)",
    R"(^(?:should|shall) i (?:commit|push|open|continue|proceed)\b)",
    R"(^(?:the )?new tests must fail without (?:the|this) fix[.!]?$)",
});
// Tested only when the statement does not ask why, whether or how.
constexpr std::string_view politeRequest =
    R"(^(?:can|could|would|will) you (?:please )?(?:check|test|try|repeat|confirm|tell|answer|merge|approve|apply|continue|run|make|grant|enable|use)\b)";
constexpr auto boilerplateAfter = std::to_array<std::string_view>({
    R"(^do you want to\b)",
    R"(^(?:please )?(?:make|do) (?:these|those|the requested) (?:changes|updates|fixes)\b)",
    R"(^(?:the )?next (?:move|step) should (?:preserve|keep|maintain) (?:that|this|the same)\b)",
    R"(^you (?:seem|appear) to (?:already )?enjoy\b)",
});
constexpr auto boilerplateLast = std::to_array<std::string_view>({
    R"(^(?:please )?(?:use|scroll|click|press|repeat)\b.*\b(?:so i can|for a moment|to verify)\b)",
    R"(^(?:please )?continue\b)",
    R"(^(?:arrow keys|perpendicular arrows|press (?:enter|escape|esc|tab)|click here)\b)",
});

template <std::size_t count>
std::vector<Regex> compiledAll(const std::array<std::string_view, count>& patterns) {
  return {patterns.begin(), patterns.end()};
}

bool anyMatches(const std::vector<Regex>& patterns, std::string_view text) {
  return std::any_of(patterns.begin(), patterns.end(), [&](const Regex& regex) { return regex.matches(text); });
}

bool isGenericSuccess(std::string_view normalized) {
  static const Regex success(
      R"(^(?:the )?(?:flow|setup|update|change) (?:passed|passes|works|is ready|is installed)\b)");
  static const Regex specific(R"([0-9#]|\b(?:test|tests|regression)\b)");
  return success.matches(normalized) && !specific.matches(normalized);
}

// --- Role labels ---

struct RoleRule {
  std::string_view label;
  std::string_view pattern;
};

constexpr auto roleRules = std::to_array<RoleRule>({
    {"blocker", R"(\b(?:failed|failure|error|blocked|conflict|crash|never runs)\b)"},
    {"progress", R"(\b(?:implemented|deployed|added|created|rebuilt|verified)\b)"},
    {"reason", R"(\b(?:because|root cause|rather than|instead of)\b)"},
    {"constraint", R"(\b(?:must|only|unless|until|never|cannot|requires?)\b)"},
});

}  // namespace

std::string_view rawValue(TermPattern pattern) {
  switch (pattern) {
    case TermPattern::qualifications:
      return qualificationsPattern;
    case TermPattern::identifiers:
      return identifiersPattern;
    case TermPattern::units:
      return unitsPattern;
    case TermPattern::names:
      return namesPattern;
  }
  return {};
}

std::optional<TermPattern> termPattern(std::string_view text) {
  for (const TermPattern pattern : allTermPatterns) {
    if (rawValue(pattern) == text) return pattern;
  }
  return std::nullopt;
}

const std::set<std::string>& stopWords() {
  static const std::set<std::string> words = stopWordSet();
  return words;
}

std::string normalizedStatement(std::string_view text) {
  static const Regex post(R"(\bpost-)");
  static const Regex pre(R"(\bpre-)");
  static const Regex typographicApostrophe("’");
  std::string normalized = typographicApostrophe.replaceAll(lowercased(text), "'");
  normalized = pre.replaceAll(post.replaceAll(normalized, "after "), "before ");
  return std::string(ActivityAttribution::withoutLowercasedPrefixes(normalized));
}

std::set<std::string> terms(std::string_view text, TermPattern pattern) {
  const TermTable& table = termExpressions();
  const auto found = table.find(pattern);
  if (found == table.end()) return {};
  std::set<std::string> matched;
  for (const auto& match : found->second.allMatches(text)) matched.emplace(match.text());
  return matched;
}

std::set<std::string> nameTerms(std::string_view text) {
  std::set<std::string> names;
  for (const std::string& term : terms(text, TermPattern::names)) {
    std::string lowered = lowercased(term);
    if (!isOneOf(lowered, nameExclusions)) names.insert(std::move(lowered));
  }
  return names;
}

std::set<std::string> contentWords(std::string_view text, const std::set<std::string>& excluded) {
  const std::string normalized = normalizedStatement(text);
  std::set<std::string> words;
  for (const std::string_view piece : wordsOf(normalized, isAlphanumeric)) {
    if (excluded.contains(std::string(piece))) continue;
    const bool plural = piece.ends_with('s') && characterCount(piece) >= 5;
    words.emplace(plural ? piece.substr(0, piece.size() - 1) : piece);
  }
  return words;
}

std::size_t sharedContentWordCount(std::string_view first, std::string_view second) {
  const auto a = contentWords(first, stopWords());
  const auto b = contentWords(second, stopWords());
  return static_cast<std::size_t>(
      std::count_if(a.begin(), a.end(), [&](const std::string& word) { return b.contains(word); }));
}

bool mayRepeat(const ActivityExcerptCandidate& first, const ActivityExcerptCandidate& second) {
  if (!ActivityContentDeduplication::isSameSource(first, second)) return false;
  const std::string& a = first.detail.text;
  const std::string& b = second.detail.text;
  const std::string na = normalizedStatement(a);
  const std::string nb = normalizedStatement(b);
  for (const TermPattern pattern : {TermPattern::qualifications, TermPattern::identifiers, TermPattern::units}) {
    if (terms(na, pattern) != terms(nb, pattern)) return false;
  }
  if (ActivityContentDeduplication::specialTokens(a) != ActivityContentDeduplication::specialTokens(b)) return false;
  if (nameTerms(a) != nameTerms(b)) return false;
  if (operatorString(na) != operatorString(nb)) return false;
  return sharedContentWordCount(a, b) > 0;
}

bool isPassingCheckStatement(std::string_view lowered) {
  const auto pieces = wordsOf(lowered, isAlphanumeric);
  const bool passes = std::any_of(pieces.begin(), pieces.end(), [](auto piece) { return isOneOf(piece, passWords); });
  const bool checks =
      std::any_of(pieces.begin(), pieces.end(), [](auto piece) { return isOneOf(piece, checkSubjects); });
  if (!passes || !checks) return false;
  return std::all_of(pieces.begin(), pieces.end(),
                     [](auto piece) { return isOneOf(piece, passingCheckVocabulary) || isAllNumbers(piece); });
}

bool isUserScopeStatement(std::string_view lowered) {
  static const Regex said(R"(^(?:you said|user said|user requested):)");
  static const Regex scope(R"(\b(?:only|except|exclude|include|must)\b)");
  return said.matches(lowered) && scope.matches(lowered);
}

std::int64_t statementRank(std::string_view text) {
  const std::string n = normalizedStatement(text);
  if (isPassingCheckStatement(n)) return 4;
  const RankPatterns& p = rankPatterns();
  std::int64_t rank = ActivityRelevance::score(text);
  if (p.negatedImplication.matches(n)) {
    rank += 6;
  } else if (p.restriction.matches(n)) {
    rank += 4;
  }
  if (p.test.matches(n) && p.passOrFail.matches(n)) {
    rank += 3;
  } else if (p.ranTests.matches(n)) {
    rank += 4;
  }
  if (p.partialResult.matches(n)) rank += 6;
  if (p.stop.matches(n)) rank += 3;
  if (p.doneWork.matches(n) && splitOnWhitespace(n).size() >= fewestDoneWorkWords) rank += 4;
  if (p.implemented.matches(n) && characterCount(n) >= fewestImplementedCharacters) rank += 4;
  if (isUserScopeStatement(n)) rank += 6;
  if (p.failure.matches(n)) rank += 5;
  if (p.cause.matches(n)) rank += 3;
  if (p.moreThan.matches(n)) rank += 4;
  if (p.responsibility.matches(n)) rank += 4;
  if (p.preference.matches(n)) rank += 4;
  return rank;
}

bool isBoilerplate(std::string_view text) {
  static const std::vector<Regex> before = compiledAll(boilerplateBefore);
  static const Regex request(politeRequest);
  static const std::vector<Regex> after = compiledAll(boilerplateAfter);
  static const std::vector<Regex> last = compiledAll(boilerplateLast);
  static const Regex asks(R"(\b(?:why|whether|how|what happens)\b)");
  const std::string n = normalizedStatement(text);
  if (anyMatches(before, n)) return true;
  if (!asks.matches(n) && request.matches(n)) return true;
  if (anyMatches(after, n)) return true;
  if (isGenericSuccess(n)) return true;
  return anyMatches(last, n);
}

std::string_view roleLabel(std::string_view text) {
  static const std::vector<Regex> patterns = [] {
    std::vector<Regex> compiledRules;
    compiledRules.reserve(roleRules.size());
    for (const RoleRule& rule : roleRules) compiledRules.emplace_back(rule.pattern);
    return compiledRules;
  }();
  const std::string n = normalizedStatement(text);
  if (isUserScopeStatement(n)) return "scope";
  if (isPassingCheckStatement(n)) return "validation";
  for (std::size_t index = 0; index < roleRules.size(); ++index) {
    if (patterns[index].matches(n)) return roleRules[index].label;
  }
  return "context";
}

std::vector<ActivityExcerptCandidate> rankedCandidates(const std::vector<ActivityExcerptCandidate>& candidates) {
  struct Ranked {
    std::int64_t rank;
    std::size_t position;
    const ActivityExcerptCandidate* candidate;
  };
  const auto prepared = ActivityExcerptSelection::preparedCandidates(candidates).candidates;
  std::vector<Ranked> ranked;
  for (std::size_t position = 0; position < prepared.size(); ++position) {
    const ActivityExcerptCandidate& candidate = prepared[position];
    const auto& kind = candidate.detail.evidenceKind;
    const bool typedOrCopied = kind == "draft" || kind == "clipboard";
    if (!typedOrCopied && isBoilerplate(candidate.detail.text)) continue;
    ranked.push_back({statementRank(candidate.detail.text), position, &candidate});
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) { return a.rank > b.rank; });
  std::vector<ActivityExcerptCandidate> ordered;
  ordered.reserve(ranked.size());
  for (const Ranked& entry : ranked) ordered.push_back(*entry.candidate);
  return ordered;
}

}  // namespace tessaryn::ActivitySemanticSelection
