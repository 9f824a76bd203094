#include "tessaryn/activity/text/statement_checks.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "tessaryn/activity/text/attribution.hpp"
#include "tessaryn/foundation/core/one_of.hpp"
#include "tessaryn/foundation/text/case_mapping.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/foundation/text/regex.hpp"
#include "tessaryn/foundation/text/unicode_properties.hpp"
#include "tessaryn/foundation/text/utf8.hpp"
#include "tessaryn/foundation/text/white_space.hpp"
#include "tessaryn/foundation/text/words.hpp"

namespace tessaryn::ActivityFactualChecks {
namespace {

// --- Shared shaping ---

// A statement is judged without the one attribution the recorder writes in front of it.
std::string_view withoutAttribution(std::string_view text) {
  return trimmed(ActivityAttribution::withoutFirstOf(trimmed(text), ActivityAttribution::statementPrefixes));
}

bool hasLineBreak(std::string_view text) {
  for (const char32_t c : CodePoints(text)) {
    if (isNewline(c)) return true;
  }
  return false;
}

// A word without the punctuation, quotes and brackets around it: "(tests)," is "tests".
std::string_view bareWord(std::string_view word) {
  std::size_t begin = 0;
  std::size_t end = word.size();
  while (begin < end && !isAlphanumeric(decodeCodePoint(word, begin).value))
    begin += decodeCodePoint(word, begin).length;
  while (end > begin && !isAlphanumeric(decodeCodePointBefore(word, end).value)) {
    end -= decodeCodePointBefore(word, end).length;
  }
  return word.substr(begin, end - begin);
}

// The lower-cased words of a statement, bullet marks left out.
struct Words {
  std::string lowered;
  std::vector<std::string_view> all;

  // The words are views of `lowered`, which must not move.
  Words(const Words&) = delete;
  Words& operator=(const Words&) = delete;

  explicit Words(std::string_view statement) : lowered(lowercased(statement)) {
    all = splitOnWhitespace(std::string_view(lowered));
    const bool bulleted = !all.empty() && (all.front() == "•" || all.front() == "-" || all.front() == "*");
    if (bulleted) all.erase(all.begin());
  }

  std::string_view first() const { return all.empty() ? std::string_view() : bareWord(all.front()); }
  std::string_view last() const { return all.empty() ? std::string_view() : bareWord(all.back()); }
  /// The lower-cased statement from its first word on.
  std::string_view body() const {
    if (all.empty()) return {};
    const auto begin = static_cast<std::size_t>(all.front().data() - lowered.data());
    const auto end = static_cast<std::size_t>(all.back().data() - lowered.data()) + all.back().size();
    return std::string_view(lowered).substr(begin, end - begin);
  }
};

// --- Continuations ---

// Lower-case words that open a sentence only when it continues an earlier one.
constexpr auto continuations = std::to_array<std::string_view>({"and", "or", "but", "nor", "which", "whereas"});
constexpr auto continuingStarts = std::to_array<std::string_view>({",", ";", ":", ")", "]", "}", "…"});

// Whether the statement starts in the middle of a longer sentence.
bool startsAsContinuation(std::string_view statement, const Words& words) {
  if (words.all.empty()) return false;
  if (isOneOf(characterPrefix(statement, 1), continuingStarts)) return true;
  return isLowercase(decodeCodePoint(statement, 0).value) && isOneOf(words.first(), continuations);
}

// --- Compact work statuses ---

constexpr std::size_t mostCompactWords = 12;

constexpr auto workVerbs = std::to_array<std::string_view>({
    "ran",
    "created",
    "fixed",
    "updated",
    "verified",
    "added",
    "removed",
    "guard",
    "check",
    "run",
    "fix",
    "add",
    "update",
    "verify",
    "investigate",
});

// What work is done on, and how it went; plurals are found by their singular.
constexpr auto workWords = std::to_array<std::string_view>({
    "bug",       "crash",      "test",         "suite",      "build",     "check",        "fix",    "issue",
    "error",     "warning",    "failure",      "regression", "leak",      "timeout",      "loop",   "migration",
    "import",    "export",     "deployment",   "release",    "branch",    "commit",       "script", "config",
    "schema",    "docs",       "readme",       "changelog",  "endpoint",  "query",        "index",  "cache",
    "parser",    "logic",      "handler",      "function",   "method",    "type",         "field",  "flag",
    "setting",   "dependency", "dependencies", "package",    "input",     "file",         "path",   "lock",
    "retry",     "limit",      "validation",   "coverage",   "log",       "lint",         "passed", "failed",
    "succeeded", "green",      "clean",        "locally",    "correctly", "successfully",
});

bool isWorkWord(std::string_view word) {
  if (isOneOf(word, workWords)) return true;
  if (word.ends_with("es") && isOneOf(word.substr(0, word.size() - 2), workWords)) return true;
  return word.ends_with('s') && isOneOf(word.substr(0, word.size() - 1), workWords);
}

constexpr auto reportSubjects = std::to_array<std::string_view>({
    "build",      "builds",     "test",   "tests", "suite", "import", "export", "deploy",   "deployment", "migration",
    "migrations", "validation", "review", "lint",  "check", "checks", "ci",     "pipeline", "release",
});

constexpr auto outcomes = std::to_array<std::string_view>({
    "passed",
    "passes",
    "failed",
    "fails",
    "succeeded",
    "succeeds",
    "completed",
    "complete",
    "finished",
    "approved",
    "rejected",
    "merged",
    "green",
    "broken",
});

bool startsWithWorkVerb(const Words& words) {
  return isOneOf(words.first(), workVerbs) && words.all.size() >= 2 && isWorkWord(words.last());
}

bool isReport(const Words& words) {
  const bool hasSubject = std::any_of(words.all.begin(), words.all.end(),
                                      [](std::string_view word) { return isOneOf(bareWord(word), reportSubjects); });
  const bool timedOut = words.all.size() >= 2 && words.last() == "out" && bareWord(words.all.end()[-2]) == "timed";
  const bool endsInOutcome = isOneOf(words.last(), outcomes) || timedOut;
  return hasSubject && endsInOutcome;
}

bool isTestCount(const Words& words) {
  static const Regex counted(
      R"(\b\d+(?:/\d+)? (?:tests? |specs? |checks? |cases? )?(?:passed|failed|failures?|errors?|skipped|succeeded)\b)");
  static const Regex ran(R"(^ran \d+ (?:tests?|specs?|checks?)\b)");
  return counted.matches(words.body()) || ran.matches(words.body());
}

// --- Bare statuses ---

// Lines that only report the state of an interface or claim success without saying of what.
constexpr auto bareStatusPatterns = std::to_array<std::string_view>({
    // A state word alone: "All changes saved", "Done", "Up to date".
    R"(^(?:(?:all )?(?:changes|files?|drafts?|documents?) )?(?:saved|synced|uploaded|loading|saving|syncing|connecting|connected|disconnected|offline|online|ready|done|finished|complete|completed|updated|working|up to date|no changes)[.!]?$)",
    // Progress lines: "Generating response…".
    R"(^(?:loading|saving|syncing|connecting|generating|thinking|searching|uploading|downloading|processing|indexing|updating)\b.{0,40}(?:\.\.\.|…)$)",
    // Interface state: "Status: Ready", "Alice is typing", "Last edited 5 minutes ago".
    R"(^(?:status|state)\s*:|\bis typing\b|^last (?:updated|edited|saved|synced|seen|modified|opened)\b|^(?:signed|logged) in as\b|^(?:copied|saved|added|moved) to\b|^(?:no|0) (?:results|matches|items|messages|notifications)\b)",
    // Success claimed of nothing in particular: "It works now", "Looks good to me".
    R"(^(?:it|this|that|everything|all|it all) (?:works|worked|is working|is done|is fixed|looks good|is good|is fine|passed|failed|broke)(?: now| again)?[.!]?$)",
    R"(^(?:looks good|works for me|all good|sounds good|got it|makes sense|all set|lgtm)(?: to me| now)?[.!]?$)",
    // Replies made only of thanks and agreement: "Sounds great, thank you so much!".
    R"(^(?:(?:thanks|thank you|so much|very much|a lot|great|sounds great|perfect|awesome|sure|yes|okay|ok|will do|for the help)[ ,!.]*)+$)",
});

bool isBareStatus(const Words& words) {
  static const std::vector<Regex> patterns(bareStatusPatterns.begin(), bareStatusPatterns.end());
  const std::string_view body = words.body();
  return std::any_of(patterns.begin(), patterns.end(), [&](const Regex& pattern) { return pattern.matches(body); });
}

// --- Self-contained sentences ---

constexpr std::size_t fewestWords = 3;
constexpr std::size_t fewestUnpunctuatedWords = 6;  // Interface labels rarely run longer.
constexpr std::size_t fewestUnspacedCharacters = 8;

// Words a sentence that was cut off stops on.
constexpr auto danglingWords = std::to_array<std::string_view>({
    "the",  "a",  "an", "to", "for", "of",      "with", "without", "and", "or",  "but",
    "from", "in", "on", "at", "by",  "because", "that", "than",    "is",  "are", "was",
});

constexpr auto sentenceMarks = std::to_array<std::string_view>({".", "!", "?", "。", "！", "？"});
constexpr auto unfinishedEnds = std::to_array<std::string_view>({",", ";", ":", "-", "–", "—", "(", "…"});
constexpr auto closingQuotes = std::to_array<std::string_view>({"\"", "'", "”", "’", ")", "]", "」", "』", "）"});

bool isUnspacedScript(char32_t c) {
  return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF);
}

bool isWrittenWithoutSpaces(std::string_view statement) {
  for (const char32_t c : CodePoints(statement)) {
    if (isUnspacedScript(c)) return true;
  }
  return false;
}

bool hasEnoughWords(std::string_view statement, const Words& words) {
  if (words.all.size() >= fewestWords) return true;
  return isWrittenWithoutSpaces(statement) && characterCount(statement) >= fewestUnspacedCharacters;
}

// The statement without the quotes and brackets that close it: "He said \"Stop.\"" ends in ".".
std::string_view withoutClosingQuotes(std::string_view statement) {
  while (!statement.empty() && isOneOf(characterSuffix(statement, 1), closingQuotes)) {
    statement.remove_suffix(characterSuffix(statement, 1).size());
  }
  return statement;
}

bool endsWithSentenceMark(std::string_view statement) {
  return isOneOf(characterSuffix(withoutClosingQuotes(statement), 1), sentenceMarks);
}

bool stopsShort(std::string_view statement, const Words& words) {
  if (isOneOf(characterSuffix(statement, 1), unfinishedEnds) || statement.ends_with("...")) return true;
  return !endsWithSentenceMark(statement) && isOneOf(words.last(), danglingWords);
}

bool endsLikeASentence(std::string_view statement, const Words& words) {
  return endsWithSentenceMark(statement) || words.all.size() >= fewestUnpunctuatedWords ||
         isWrittenWithoutSpaces(statement);
}

bool isSelfContained(std::string_view statement, const Words& words) {
  return hasEnoughWords(statement, words) && !startsAsContinuation(statement, words) && !stopsShort(statement, words) &&
         endsLikeASentence(statement, words);
}

}  // namespace

bool isCompactWorkStatus(std::string_view text) {
  const std::string_view statement = trimmed(text);
  if (statement.empty() || hasLineBreak(statement) || statement.ends_with('?')) return false;
  const Words words(statement);
  if (words.all.empty() || words.all.size() > mostCompactWords || startsAsContinuation(statement, words)) return false;
  return startsWithWorkVerb(words) || isReport(words) || isTestCount(words);
}

bool isRetainableStatement(std::string_view text) {
  const std::string_view statement = withoutAttribution(text);
  if (statement.empty() || hasLineBreak(statement)) return false;
  if (isCompactWorkStatus(statement)) return true;
  const Words words(statement);
  if (words.all.empty() || isBareStatus(words)) return false;
  return isSelfContained(statement, words);
}

}  // namespace tessaryn::ActivityFactualChecks
