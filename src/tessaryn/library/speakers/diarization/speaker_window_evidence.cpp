#include "tessaryn/library/speakers/diarization/speaker_window_evidence.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "tessaryn/library/speakers/profiles/speaker_matcher.hpp"

namespace tessaryn {
namespace {

using Status = SpeakerWindowEvidence::Status;

struct Ranked {
  std::string name;
  double score = 0;
};

/// Every profile's score for the vector, highest first, equal scores by name.
std::vector<Ranked> ranking(const std::vector<float>& vector, const std::vector<SpeakerProfile>& profiles) {
  std::vector<Ranked> ranked;
  ranked.reserve(profiles.size());
  for (const auto& profile : profiles)
    ranked.push_back(Ranked{profile.name, SpeakerMatcher::profileSimilarity(vector, profile)});
  std::ranges::stable_sort(ranked, [](const Ranked& a, const Ranked& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.name < b.name;
  });
  return ranked;
}

std::optional<std::string> assignedNameOf(const std::string& cluster,
                                          const std::map<std::string, std::string>& assigned,
                                          const std::map<std::string, SpeakerMatch>& clusterMatches) {
  if (const auto found = assigned.find(cluster); found != assigned.end()) return found->second;
  if (const auto found = clusterMatches.find(cluster); found != clusterMatches.end()) return found->second.name;
  return std::nullopt;
}

Status statusOf(const std::optional<SpeakerMatch>& windowMatch, const std::optional<std::string>& assignedName) {
  if (!windowMatch) return Status::uncertain;
  if (!assignedName) return Status::recognized;
  return windowMatch->name == *assignedName ? Status::supportsGroup : Status::conflictsWithGroup;
}

bool any(const std::vector<SpeakerWindowEvidence>& evidence, Status status) {
  return std::ranges::any_of(evidence, [status](const auto& window) { return window.status == status; });
}

}  // namespace

std::vector<SpeakerWindowEvidence> SpeakerWindowEvidence::evaluate(
    const std::map<std::string, std::vector<float>>& clusterEmbeddings,
    const std::vector<SpeakerWindowEmbedding>& windows, const std::vector<SpeakerProfile>& profiles,
    const std::map<std::string, std::string>& assignedNames, double threshold, double margin) {
  const auto clusterMatches = SpeakerMatcher::match(clusterEmbeddings, profiles, threshold, margin);
  std::vector<SpeakerWindowEvidence> evidence;
  for (const auto& window : windows) {
    const auto ranked = ranking(window.vector, profiles);
    auto matches = SpeakerMatcher::match({{"window", window.vector}}, profiles, threshold, margin);
    std::optional<SpeakerMatch> windowMatch;
    if (auto found = matches.find("window"); found != matches.end()) windowMatch = std::move(found->second);
    auto assignedName = assignedNameOf(window.turn.speaker, assignedNames, clusterMatches);
    const Status status = statusOf(windowMatch, assignedName);
    evidence.push_back(SpeakerWindowEvidence{
        .start = window.turn.start,
        .end = window.turn.end,
        .cluster = window.turn.speaker,
        .assignedName = std::move(assignedName),
        .suggestedName = windowMatch ? std::optional(windowMatch->name) : std::nullopt,
        .bestName = ranked.empty() ? std::nullopt : std::optional(ranked[0].name),
        .bestScore = ranked.empty() ? 0 : ranked[0].score,
        .runnerUpScore = ranked.size() < 2 ? 0 : ranked[1].score,
        .status = status,
    });
  }
  return evidence;
}

std::optional<Status> SpeakerWindowEvidence::groupStatus(const std::vector<SpeakerWindowEvidence>& evidence) {
  if (evidence.empty()) return std::nullopt;
  for (const Status gravest : {Status::overlappingSpeech, Status::multipleSpeakers, Status::conflictsWithGroup}) {
    if (any(evidence, gravest)) return gravest;
  }
  std::set<std::string> suggested;
  for (const auto& window : evidence) {
    if (window.suggestedName) suggested.insert(*window.suggestedName);
  }
  if (suggested.size() > 1) return Status::multipleSpeakers;
  if (any(evidence, Status::supportsGroup)) return Status::supportsGroup;
  if (any(evidence, Status::recognized)) return Status::recognized;
  const bool allInsufficient =
      std::ranges::all_of(evidence, [](const auto& window) { return window.status == Status::insufficientEvidence; });
  return allInsufficient ? Status::insufficientEvidence : Status::uncertain;
}

}  // namespace tessaryn
