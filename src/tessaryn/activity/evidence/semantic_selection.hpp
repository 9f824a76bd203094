#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/activity/blocks/excerpt_candidate.hpp"

/// Rules that classify one captured statement, or compare two excerpts, without a model: the
/// normalised form of a statement, its term sets, whether two excerpts may state the same fact,
/// passing-check, user-scope and boilerplate statements, the statement rank and the role label.
/// Patterns run over the normalised, lower-cased text as a whole ("^" and "$" are its two ends),
/// except the name pattern, which needs the capitals.
namespace tessaryn::ActivitySemanticSelection {

/// The term sets that two statements of the same fact must share.
enum class TermPattern { qualifications, identifiers, units, names };

inline constexpr std::array<TermPattern, 4> allTermPatterns = {TermPattern::qualifications, TermPattern::identifiers,
                                                               TermPattern::units, TermPattern::names};

/// The regular expression of a term pattern.
std::string_view rawValue(TermPattern pattern);
/// The term pattern whose regular expression is exactly `text`.
std::optional<TermPattern> termPattern(std::string_view text);

/// The 20 short words that carry no content ("a", "the", "to", "of"...).
const std::set<std::string>& stopWords();

/// Lower-cased, "’" written "'", "post-" read as "after " and "pre-" as "before " at the start of
/// a word, and one leading "captured statement: " and then one "the document states that "
/// removed. Nothing is trimmed.
std::string normalizedStatement(std::string_view text);

/// Every whole match of the pattern in the text as it is given.
std::set<std::string> terms(std::string_view text, TermPattern pattern);

/// The capitalised words of the text as given, lower-cased, without the 31 words that are
/// capitalised only because they open a sentence or a label ("Please", "The", "Tests"...).
std::set<std::string> nameTerms(std::string_view text);

/// The normalised text's pieces between characters that are not letters, marks or digits, without
/// the excluded words, and a piece of five or more characters that ends in "s" without it.
std::set<std::string> contentWords(std::string_view text, const std::set<std::string>& excluded);

/// The content words, stop words excluded, that the two texts share.
std::size_t sharedContentWordCount(std::string_view first, std::string_view second);

/// Whether two excerpts may state the same fact: the same source, equal qualifier, identifier,
/// unit, special-token and name sets, the same operator characters in the same order, and at
/// least one content word in common.
bool mayRepeat(const ActivityExcerptCandidate& first, const ActivityExcerptCandidate& second);

/// A lower-case statement made only of check and pass words and numbers that says checks passed:
/// "all 12 tests passed", "build passes".
bool isPassingCheckStatement(std::string_view lowered);

/// A lower-case statement of what the user said the work covers: "user said: only staging".
bool isUserScopeStatement(std::string_view lowered);

/// How important a statement is, higher first: 4 for a bare passing check; otherwise its relevance
/// score raised by restrictions, test results, partial results, stops, finished work, scope,
/// failures, causes, comparisons, responsibilities and preferences.
std::int64_t statementRank(std::string_view text);

/// Assistant-chat or interface boilerplate rather than a work fact: "Short answer: yes",
/// "Can you check the logs", "The setup works", "Please continue".
bool isBoilerplate(std::string_view text);

/// "scope", "validation", "blocker", "progress", "reason", "constraint" or "context".
std::string_view roleLabel(std::string_view text);

/// The prepared candidates (`ActivityExcerptSelection::preparedCandidates`) without boilerplate,
/// drafts and clipboard excerpts always kept, highest statement rank first, equal ranks in their
/// prepared order.
std::vector<ActivityExcerptCandidate> rankedCandidates(const std::vector<ActivityExcerptCandidate>& candidates);

}  // namespace tessaryn::ActivitySemanticSelection
