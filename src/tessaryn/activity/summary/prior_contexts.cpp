#include "tessaryn/activity/summary/prior_contexts.hpp"

#include <algorithm>
#include <array>

#include "tessaryn/foundation/text/case_mapping.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/foundation/text/unicode_properties.hpp"
#include "tessaryn/foundation/text/words.hpp"

namespace tessaryn::ActivityPriorContexts {
namespace {

constexpr auto stopWords = std::to_array<std::string_view>({
    "activity",    "window",   "visible", "content",   "example",   "editor",    "project",    "document", "review",
    "reviewed",    "reading",  "writing", "notes",     "local",     "pending",   "summary",    "sidebar",  "navigation",
    "with",        "that",     "this",    "from",      "have",      "were",      "been",       "will",     "about",
    "their",       "there",    "which",   "text",      "plan",      "checklist", "validation", "work",     "capture",
    "captured",    "input",    "output",  "status",    "changed",   "changes",   "observed",   "context",  "system",
    "application", "settings", "browser", "recording", "completed", "approval",  "release",    "test",     "tests",
    "testing",     "case",     "added",   "check",     "failed",    "failure",   "passed",     "support",  "missing",
    "approved",    "before",   "after",
});

constexpr std::string_view withoutModel = "no model";
constexpr std::size_t titleCharacters = 80;
constexpr std::size_t textCharacters = 350;
constexpr std::size_t shownReferences = 6;

bool isModelSummary(const ActivitySegment& segment) {
  return segment.summary && segment.summary->model.find(withoutModel) == std::string::npos;
}

bool sharesApp(const ActivitySegment& a, const ActivitySegment& b) {
  const auto first = a.appIDs();
  const auto second = b.appIDs();
  return std::any_of(first.begin(), first.end(),
                     [&](const std::string& app) { return std::binary_search(second.begin(), second.end(), app); });
}

bool sharesTopic(const std::set<std::string>& a, const std::set<std::string>& b) {
  std::size_t shared = 0;
  bool distinctive = false;
  for (const auto& word : a) {
    if (!b.contains(word)) continue;
    shared += 1;
    distinctive = distinctive || characterCount(word) >= distinctiveWordCharacters;
  }
  return shared >= 2 || (shared == 1 && distinctive);
}

}  // namespace

std::optional<ActivityPriorContext> select(const ActivitySegment& segment,
                                           const std::vector<ActivitySegment>& history) {
  const auto terms = topicTerms(segment);
  std::vector<const ActivitySegment*> newestFirst;
  newestFirst.reserve(history.size());
  for (const auto& candidate : history) newestFirst.push_back(&candidate);
  std::stable_sort(newestFirst.begin(), newestFirst.end(),
                   [](const ActivitySegment* a, const ActivitySegment* b) { return a->endedAt > b->endedAt; });
  for (const ActivitySegment* candidate : newestFirst) {
    if (isRelated(*candidate, segment, terms)) return of(*candidate);
  }
  return std::nullopt;
}

std::optional<ActivityPriorContext> of(const ActivitySegment& segment) {
  if (!segment.summary || !isModelSummary(segment)) return std::nullopt;
  const ActivitySummary& summary = *segment.summary;
  std::string references;
  if (summary.processing && summary.processing->references) {
    const auto& list = *summary.processing->references;
    for (std::size_t index = 0; index < list.size() && index < shownReferences; ++index) {
      if (index > 0) references += ", ";
      references += list[index];
    }
  }
  const std::string text = std::string(characterPrefix(summary.title, titleCharacters)) + ". " +
                           std::string(characterPrefix(summary.text, textCharacters)) +
                           "\nObserved reference IDs: " + references;
  return ActivityPriorContext::make(segment.id, segment.endedAt, text);
}

std::set<std::string> topicTerms(const ActivitySegment& segment) {
  std::string joined;
  for (std::size_t index = 0; index < segment.observations.size() && index < topicObservations; ++index) {
    const auto& observation = segment.observations[index];
    if (index > 0) joined += ' ';
    joined += observation.windowTitle + " " + std::string(characterPrefix(observation.text, topicTextCharacters));
  }
  const std::string lowered = lowercased(joined);
  std::set<std::string> terms;
  for (const std::string_view word : wordsOf(lowered, isAlphanumeric)) {
    if (characterCount(word) < shortestTopicWord) continue;
    if (std::find(stopWords.begin(), stopWords.end(), word) != stopWords.end()) continue;
    terms.emplace(word);
  }
  return terms;
}

bool isRelated(const ActivitySegment& candidate, const ActivitySegment& segment, const std::set<std::string>& terms) {
  if (candidate.id == segment.id || !candidate.isComplete || !isModelSummary(candidate)) return false;
  const double gap = segment.startedAt - candidate.endedAt;
  if (gap < 0 || gap > maximumGapSeconds || !sharesApp(candidate, segment)) return false;
  return sharesTopic(topicTerms(candidate), terms);
}

}  // namespace tessaryn::ActivityPriorContexts
