#include "tessaryn/activity/diary/diary_candidate.hpp"

namespace tessaryn {

ActivityDiaryCandidate ActivityDiaryCandidate::of(const ActivityDiaryFact& fact) {
  ActivityDiaryCandidate candidate;
  candidate.workRole = fact.workRole;
  candidate.id = fact.id;
  candidate.text = fact.text;
  candidate.subject = fact.subject;
  candidate.observedAt = fact.observedAt;
  candidate.lastObservedAt = fact.lastObservedAt;
  candidate.evidenceBasis = fact.evidenceBasis;
  candidate.sourceDocumentID = fact.sourceDocumentID;
  candidate.sourceReferenceIDs = fact.sourceReferenceIDs;
  return candidate;
}

std::optional<ActivityDiaryCandidatesByID> candidatesByID(const std::vector<ActivityDiaryCandidate>& candidates) {
  ActivityDiaryCandidatesByID index;
  index.reserve(candidates.size());
  for (const auto& candidate : candidates) {
    if (!index.emplace(candidate.id, &candidate).second) return std::nullopt;
  }
  return index;
}

}  // namespace tessaryn
