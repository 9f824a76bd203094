#include "tessaryn/library/speakers/diarization/speaker_window_refinement.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>

#include "tessaryn/library/speakers/profiles/speaker_matcher.hpp"
#include "tessaryn/library/speakers/profiles/speaker_profile_health.hpp"

namespace tessaryn::SpeakerWindowRefinement {
namespace {

bool isValid(const SpeakerTurn& turn) {
  return std::isfinite(turn.start) && std::isfinite(turn.end) && turn.start >= 0 && turn.start < turn.end;
}

bool overlapsAnotherSpeaker(double start, double end, const std::string& speaker,
                            const std::vector<SpeakerTurn>& turns) {
  return std::ranges::any_of(turns, [&](const SpeakerTurn& other) {
    return other.speaker != speaker && other.start < end && other.end > start;
  });
}

/// A window recognised as a saved voice and backed by a touching neighbour.
struct ConfirmedWindow {
  SpeakerTurn turn;
  SpeakerMatch match;
  std::vector<float> unit;
};

std::optional<SpeakerMatch> windowMatch(const std::vector<float>& vector, const std::vector<SpeakerProfile>& profiles,
                                        double threshold, double margin) {
  auto matches = SpeakerMatcher::match({{"window", vector}}, profiles, threshold, margin);
  const auto found = matches.find("window");
  if (found == matches.end()) return std::nullopt;
  return std::move(found->second);
}

std::vector<ConfirmedWindow> confirmedWindows(const std::vector<SpeakerWindowEmbedding>& sorted,
                                              const std::vector<SpeakerProfile>& profiles, double threshold,
                                              double margin) {
  std::vector<std::optional<SpeakerMatch>> matches;
  matches.reserve(sorted.size());
  for (const auto& window : sorted) matches.push_back(windowMatch(window.vector, profiles, threshold, margin));
  const auto agree = [&](std::size_t a, std::size_t b) {
    const auto& first = matches[a];
    const auto& second = matches[b];
    if (!first || !second || first->profileID != second->profileID) return false;
    return std::fabs(sorted[a].turn.end - sorted[b].turn.start) < touchingGap &&
           SpeakerMatcher::cosineSimilarity(sorted[a].vector, sorted[b].vector) >= neighbourAgreement;
  };

  std::vector<ConfirmedWindow> confirmed;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const auto& windowMatch = matches[i];
    if (!windowMatch) continue;
    const bool backed = (i > 0 && agree(i - 1, i)) || (i + 1 < sorted.size() && agree(i, i + 1));
    if (!backed) continue;
    if (auto unit = SpeakerMatcher::normalized(sorted[i].vector)) {
      confirmed.push_back(ConfirmedWindow{sorted[i].turn, *windowMatch, std::move(*unit)});
    }
  }
  return confirmed;
}

/// Drops the windows of clusters that are already recognised, as a whole, as the very profile that
/// all their windows name.
void dropConsistentClusters(std::vector<ConfirmedWindow>& confirmed,
                            const std::map<std::string, SpeakerMatch>& clusterMatches) {
  std::map<std::string, std::set<Uuid>> profilesOfKey;
  for (const auto& window : confirmed) profilesOfKey[window.turn.speaker].insert(window.match.profileID);
  std::erase_if(confirmed, [&](const ConfirmedWindow& window) {
    const auto cluster = clusterMatches.find(window.turn.speaker);
    if (cluster == clusterMatches.end()) return false;
    return profilesOfKey[window.turn.speaker] == std::set<Uuid>{cluster->second.profileID};
  });
}

/// Rebuilds the turns with the confirmed windows cut out of them under their refined keys.
class TurnRebuilder {
 public:
  explicit TurnRebuilder(DiarizationOutcome& refined) : refined_(refined) {}

  void rebuild(const std::vector<SpeakerTurn>& turns, const std::vector<ConfirmedWindow>& confirmed) {
    for (const auto& turn : turns) {
      double cursor = turn.start;
      for (const auto& window : confirmed) {
        if (window.turn.speaker != turn.speaker || !(window.turn.end > turn.start) || !(window.turn.start < turn.end)) {
          continue;
        }
        const double pieceStart = std::max(cursor, window.turn.start);
        const double pieceEnd = std::min(window.turn.end, turn.end);
        if (!(pieceEnd > pieceStart)) continue;
        if (pieceStart > cursor) rebuilt.push_back(SpeakerTurn{cursor, pieceStart, turn.speaker});
        const std::string key = refinedKey(window.match.profileID);
        rebuilt.push_back(SpeakerTurn{pieceStart, pieceEnd, key});
        keepBest(key, window);
        cursor = pieceEnd;
      }
      if (turn.end > cursor) rebuilt.push_back(SpeakerTurn{cursor, turn.end, turn.speaker});
    }
  }

  std::vector<SpeakerTurn> rebuilt;

 private:
  void keepBest(const std::string& key, const ConfirmedWindow& window) {
    refined_.speakerNames[key] = window.match.name;
    const auto [best, isNew] = bestSimilarity_.try_emplace(key, -std::numeric_limits<double>::infinity());
    if (window.match.similarity > best->second) {
      best->second = window.match.similarity;
      refined_.embeddings[key] = window.unit;
    }
  }

  DiarizationOutcome& refined_;
  std::map<std::string, double> bestSimilarity_;
};

}  // namespace

std::string refinedKey(const Uuid& profileID) { return "profile-" + profileID.text(); }

std::vector<SpeakerTurn> windows(const std::vector<SpeakerTurn>& turns, double windowLength) {
  if (!std::isfinite(windowLength) || windowLength < shortestWindowLength || windowLength > longestWindowLength) {
    return {};
  }
  std::vector<SpeakerTurn> valid;
  std::ranges::copy_if(turns, std::back_inserter(valid), isValid);
  std::ranges::stable_sort(valid, {}, &SpeakerTurn::start);

  std::vector<SpeakerTurn> cut;
  for (const auto& turn : valid) {
    for (double start = turn.start; start < turn.end;) {
      const double end = std::min(turn.end, start + windowLength);
      if (end - start >= shortestWindowLength && !overlapsAnotherSpeaker(start, end, turn.speaker, valid)) {
        cut.push_back(SpeakerTurn{start, end, turn.speaker});
      }
      // At times so large that adding the length changes nothing, the cut would never advance.
      if (!(end > start)) break;
      start = end;
    }
  }
  return cut;
}

DiarizationOutcome refine(const DiarizationOutcome& outcome,
                          const std::vector<SpeakerWindowEmbedding>& windowEmbeddings,
                          const std::vector<SpeakerProfile>& profiles, double threshold, double margin) {
  if (profiles.empty() || windowEmbeddings.empty() || !SpeakerProfileHealth::findings(profiles).empty()) return outcome;
  std::vector<SpeakerWindowEmbedding> sorted = windowEmbeddings;
  std::ranges::stable_sort(sorted, [](const auto& a, const auto& b) { return a.turn.start < b.turn.start; });

  std::vector<ConfirmedWindow> confirmed = confirmedWindows(sorted, profiles, threshold, margin);
  const auto clusterMatches = SpeakerMatcher::match(outcome.embeddings, profiles, threshold, margin);
  dropConsistentClusters(confirmed, clusterMatches);
  if (confirmed.empty()) return outcome;

  DiarizationOutcome refined{{}, outcome.embeddings, outcome.speakerNames};
  for (const auto& window : confirmed) refined.embeddings.erase(window.turn.speaker);
  TurnRebuilder rebuilder(refined);
  rebuilder.rebuild(outcome.turns, confirmed);

  // A cluster recognised as a whole joins the key that its profile's windows were given.
  for (const auto& [key, clusterMatch] : clusterMatches) {
    if (!refined.embeddings.contains(key)) continue;
    const std::string profileKey = refinedKey(clusterMatch.profileID);
    if (!refined.speakerNames.contains(profileKey)) continue;
    for (auto& turn : rebuilder.rebuilt) {
      if (turn.speaker == key) turn.speaker = profileKey;
    }
    refined.embeddings.erase(key);
  }
  std::ranges::stable_sort(rebuilder.rebuilt, {}, &SpeakerTurn::start);
  refined.turns = std::move(rebuilder.rebuilt);
  return refined;
}

}  // namespace tessaryn::SpeakerWindowRefinement
