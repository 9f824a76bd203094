#include "tessaryn/activity/diary/diary_request.hpp"

#include <algorithm>

namespace tessaryn {
namespace {

// Written for a time that has no text, so that a block still reads as one.
constexpr std::string_view unknownTime = "unknown time";

std::vector<ActivityDiaryCandidate> candidatesOf(std::vector<ActivityDiaryFact> facts) {
  std::stable_sort(facts.begin(), facts.end(), [](const ActivityDiaryFact& a, const ActivityDiaryFact& b) {
    if (a.observedAt != b.observedAt) return a.observedAt < b.observedAt;
    return a.id < b.id;
  });
  std::vector<ActivityDiaryCandidate> candidates;
  candidates.reserve(facts.size());
  for (const auto& fact : facts) candidates.push_back(ActivityDiaryCandidate::of(fact));
  return candidates;
}

}  // namespace

ActivityDiaryRequest ActivityDiaryRequest::of(const ActivityDiary& diary) {
  ActivityDiaryRequest request;
  request.timeline = diary.timeline;
  request.id = diary.id;
  request.revision = diary.revision;
  request.level = diary.level;
  request.candidates = candidatesOf(diary.facts);
  request.sourceReferences = diary.sourceReferences;
  request.missingSummaries = diary.missingSummaries;
  request.omittedFacts = diary.omittedFacts;
  return request;
}

ActivityDiaryRequest ActivityDiaryRequest::of(const ActivityDailySummary& summary) {
  ActivityDiaryRequest request;
  request.cachedPackets = summary.processingPackets;
  request.id = summary.id;
  request.revision = summary.inputRevision.value_or("");
  request.level = ActivityDiaryLevel::day;
  request.candidates = candidatesOf(summary.diaryFacts());
  request.sourceReferences = summary.sourceReferences;
  request.missingSummaries = summary.missingSummaries;
  request.omittedFacts = 0;
  return request;
}

std::string ActivityDiaryRequest::candidateText() const {
  std::string text;
  for (std::size_t index = 0; index < candidates.size(); ++index) {
    const auto& candidate = candidates[index];
    if (index > 0) text += "\n\n";
    text += "[F" + std::to_string(index) + "] " + candidate.subject + " at ";
    text += iso8601SecondsText(candidate.observedAt).value_or(std::string(unknownTime));
    text += "\n" + candidate.text;
  }
  return text;
}

}  // namespace tessaryn
