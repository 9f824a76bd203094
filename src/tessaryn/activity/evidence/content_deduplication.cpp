#include "tessaryn/activity/evidence/content_deduplication.hpp"

#include <algorithm>
#include <array>

#include "tessaryn/activity/evidence/document_attribution.hpp"
#include "tessaryn/activity/evidence/semantic_selection.hpp"
#include "tessaryn/activity/text/display_text.hpp"
#include "tessaryn/foundation/core/one_of.hpp"
#include "tessaryn/foundation/text/case_mapping.hpp"
#include "tessaryn/foundation/text/regex.hpp"
#include "tessaryn/foundation/text/text_error.hpp"
#include "tessaryn/foundation/text/unicode_properties.hpp"
#include "tessaryn/foundation/text/utf8.hpp"
#include "tessaryn/foundation/text/white_space.hpp"
#include "tessaryn/foundation/text/words.hpp"

namespace tessaryn::ActivityContentDeduplication {
namespace {

constexpr std::int64_t subjectCharacters = 80;
constexpr std::int64_t appNameCharacters = 60;
constexpr std::size_t fewestRepeatWords = 4;

constexpr auto wordingVocabulary = std::to_array<std::string_view>({
    "latest",     "local",    "validation", "all",    "tests",   "passed",    "failed",
    "including",  "specific", "library",    "module", "checks",  "typecheck", "governance",
    "production", "build",    "browser",    "phone",  "desktop", "and",       "plus",
});

constexpr auto lineVocabulary = std::to_array<std::string_view>({
    "latest",  "local",     "validation", "all",       "test",       "tests",      "pass",
    "passed",  "fail",      "failed",     "including", "specific",   "library",    "module",
    "checks",  "typecheck", "type",       "check",     "governance", "production", "build",
    "browser", "phone",     "desktop",    "and",       "plus",       "the",        "with",
});

constexpr auto connectors = std::to_array<std::string_view>({"and", "plus", "the", "with"});

bool isNumeral(std::string_view word) {
  if (word.empty()) return false;
  for (const char32_t c : CodePoints(word)) {
    if (!isNumeric(c)) return false;
  }
  return true;
}

const Regex* tokenPattern() {
  static const std::optional<Regex> pattern = []() -> std::optional<Regex> {
    try {
      return Regex("`[^`]+`|#[A-Za-z0-9_-]+|/[A-Za-z0-9_./-]+");
    } catch (const RegexPatternError&) {
      return std::nullopt;
    }
  }();
  return pattern ? &*pattern : nullptr;
}

bool contains(const std::vector<std::string>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

std::set<std::string> withoutConnectors(const std::vector<std::string>& words) {
  std::set<std::string> kept;
  for (const auto& word : words) {
    if (!isOneOf(word, connectors)) kept.insert(word);
  }
  return kept;
}

bool sharesObservation(const ActivityRetainedDetail& a, const ActivityRetainedDetail& b) {
  return std::any_of(a.sourceObservationIDs.begin(), a.sourceObservationIDs.end(), [&](const Uuid& id) {
    return std::find(b.sourceObservationIDs.begin(), b.sourceObservationIDs.end(), id) != b.sourceObservationIDs.end();
  });
}

bool isPresentAndNotEmpty(const std::optional<std::string>& text) { return text && !text->empty(); }

// Visible content is written without a kind; a stored "content" means the same.
std::optional<std::string> kindOf(const ActivityRetainedDetail& detail) {
  if (detail.evidenceKind == "content") return std::nullopt;
  return detail.evidenceKind;
}

// The second of the pair repeats the first. The cheap vocabulary test runs before the rule
// comparison; the result is the same in any order.
bool repeats(const Prepared& first, const Prepared& second) {
  return second.words.size() >= fewestRepeatWords && first.words.size() >= second.words.size() &&
         compatibleValidationLines(first.words, second.words) &&
         ActivitySemanticSelection::mayRepeat(first.candidate, second.candidate);
}

}  // namespace

Prepared Prepared::of(ActivityExcerptCandidate candidate) {
  Prepared prepared{.candidate = std::move(candidate)};
  prepared.words = ActivityContentDeduplication::words(prepared.candidate.detail.text);
  prepared.wording = collapsedWhitespace(prepared.candidate.detail.text);
  return prepared;
}

std::vector<std::string> words(std::string_view text) {
  const std::string lowered = lowercased(text);
  std::vector<std::string> pieces;
  for (const std::string_view piece : wordsOf(lowered, isAlphanumeric)) pieces.emplace_back(piece);
  return pieces;
}

std::set<std::string> specialTokens(std::string_view text) {
  const Regex* pattern = tokenPattern();
  if (!pattern) return {};
  std::set<std::string> tokens;
  for (const auto& match : pattern->allMatches(text)) tokens.emplace(match.text());
  return tokens;
}

std::optional<std::string> validationWording(std::string_view text) {
  if (ActivitySemanticSelection::isPassingCheckStatement(lowercased(text))) return "successful validation";
  const auto pieces = words(text);
  const bool vocabularyOnly = std::all_of(pieces.begin(), pieces.end(), [](const std::string& word) {
    return isOneOf(word, wordingVocabulary) || isNumeral(word);
  });
  if (!vocabularyOnly) return std::nullopt;
  const auto tests = std::find(pieces.begin(), pieces.end(), "tests");
  if (tests == pieces.end() || tests == pieces.begin() || !isNumeral(*(tests - 1))) return std::nullopt;
  const bool passed = contains(pieces, "passed");
  const bool failed = contains(pieces, "failed");
  if (passed == failed) return std::nullopt;
  return *(tests - 1) + (passed ? " passed" : " failed");
}

ActivityExcerptCandidate excerptCandidate(const ActivityRetainedDetail& detail,
                                          const std::vector<ActivityObservation>& observations) {
  return excerptCandidate(detail, referencesTo(observations));
}

ActivityExcerptCandidate excerptCandidate(const ActivityRetainedDetail& detail,
                                          const ActivityObservationRefs& observations) {
  const ActivityObservationRefs cited = citedObservations(observations, detail.sourceObservationIDs);
  const bool needsSource = !detail.sourceSubject || !detail.sourceDocumentID;
  const auto source = needsSource ? ActivityDocumentAttribution::source(detail.text, detail.sourceBlockIDs, cited)
                                  : ActivityStatementSource{};
  const ActivityObservation* first = cited.empty() ? nullptr : cited.front();
  return {.id = {},
          .detail = detail,
          .subject = ActivityDisplayText::truncate(detail.sourceSubject.value_or(source.subject), subjectCharacters),
          .appName = first ? ActivityDisplayText::truncate(first->appName, appNameCharacters) : std::string(),
          .bundleID = first ? std::optional<std::string>(first->bundleID) : std::nullopt,
          .windowID = detail.sourceDocumentID ? detail.sourceDocumentID : source.documentID};
}

bool isSameSource(const ActivityExcerptCandidate& first, const ActivityExcerptCandidate& second) {
  const bool bothBundles = isPresentAndNotEmpty(first.bundleID) && isPresentAndNotEmpty(second.bundleID);
  const bool sameApp = bothBundles ? first.bundleID == second.bundleID : first.appName == second.appName;
  if (!sameApp || first.subject != second.subject) return false;
  const auto kind = kindOf(first.detail);
  if (kind != kindOf(second.detail)) return false;
  if (sharesObservation(first.detail, second.detail)) return true;
  if (kind) return false;
  return isPresentAndNotEmpty(first.bundleID) && first.bundleID == second.bundleID &&
         isPresentAndNotEmpty(first.windowID) && first.windowID == second.windowID && !first.subject.empty();
}

bool compatibleValidationLines(const std::vector<std::string>& first, const std::vector<std::string>& second) {
  const auto inVocabulary = [](const std::string& word) { return isOneOf(word, lineVocabulary) || isNumeral(word); };
  if (!std::all_of(first.begin(), first.end(), inVocabulary) ||
      !std::all_of(second.begin(), second.end(), inVocabulary)) {
    return false;
  }
  if (!contains(first, "tests") || !contains(second, "tests")) return false;
  if (!contains(first, "passed") && !contains(first, "failed")) return false;
  const auto firstSet = withoutConnectors(first);
  const auto secondSet = withoutConnectors(second);
  return std::includes(firstSet.begin(), firstSet.end(), secondSet.begin(), secondSet.end());
}

std::optional<Survivor> redundancy(const Prepared& first, const Prepared& second) {
  if (!isSameSource(first.candidate, second.candidate)) return std::nullopt;
  if (first.wording == second.wording) return Survivor::first;
  if (repeats(first, second)) return Survivor::first;
  if (repeats(second, first)) return Survivor::second;
  return std::nullopt;
}

}  // namespace tessaryn::ActivityContentDeduplication
