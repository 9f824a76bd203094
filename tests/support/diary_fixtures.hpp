#pragma once

#include <string>
#include <vector>

#include "tessaryn/activity/diary/diary_fact.hpp"
#include "tessaryn/activity/diary/diary_request.hpp"
#include "tessaryn/foundation/core/date.hpp"

namespace tessaryn::testing {

/// 2026-01-02T09:00:00Z plus `seconds`.
inline Date morning(double seconds = 0) { return Date::fromSecondsSince1970(1767344400 + seconds); }

/// A visible-material fact seen once, `seconds` into the morning.
inline ActivityDiaryFact diaryFact(std::string id, std::string text, double seconds = 0,
                                   std::string subject = "Release checklist") {
  ActivityDiaryFact fact;
  fact.id = std::move(id);
  fact.text = std::move(text);
  fact.subject = std::move(subject);
  fact.observedAt = morning(seconds);
  return fact;
}

inline ActivityDiaryFact interactionFact(std::string id, std::string text, double seconds = 0,
                                         std::string subject = "Release checklist") {
  ActivityDiaryFact fact = diaryFact(std::move(id), std::move(text), seconds, std::move(subject));
  fact.evidenceBasis = ActivityEvidenceBasis::observedInteraction;
  return fact;
}

/// A request of the level with one candidate per fact, in order.
inline ActivityDiaryRequest diaryRequest(const std::vector<ActivityDiaryFact>& facts,
                                         ActivityDiaryLevel level = ActivityDiaryLevel::tenMinutes) {
  ActivityDiaryRequest request;
  request.id = level == ActivityDiaryLevel::day ? "day-1767312000" : "10min-1767344400";
  request.revision = "r1";
  request.level = level;
  for (const auto& fact : facts) request.candidates.push_back(ActivityDiaryCandidate::of(fact));
  return request;
}

/// `count` distinct visible-material facts a second apart.
inline std::vector<ActivityDiaryFact> numberedFacts(std::size_t count, const std::string& text = "The build failed") {
  std::vector<ActivityDiaryFact> facts;
  facts.reserve(count);
  for (std::size_t index = 0; index < count; ++index) {
    facts.push_back(diaryFact("f" + std::to_string(index), text + " at step " + std::to_string(index) + ".",
                              static_cast<double>(index)));
  }
  return facts;
}

}  // namespace tessaryn::testing
