#include "tessaryn/library/speakers/profiles/speaker_profile_health.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "tessaryn/library/speakers/profiles/voice_vector.hpp"

namespace tessaryn::SpeakerProfileHealth {
namespace {

struct LeastAlikePair {
  double similarity = 1.0;
  std::optional<std::pair<std::size_t, std::size_t>> records;
};

LeastAlikePair leastAlikePair(const std::vector<SpeakerEmbeddingRecord>& records) {
  LeastAlikePair lowest;
  for (std::size_t i = 0; i < records.size(); ++i) {
    for (std::size_t j = i + 1; j < records.size(); ++j) {
      // Two taught samples were each checked by the user; only pairs with an automatic one count.
      if (records[i].enrollmentID && records[j].enrollmentID) continue;
      const double similarity = SpeakerMatcher::cosineSimilarity(records[i].vector, records[j].vector);
      if (similarity < lowest.similarity) lowest = LeastAlikePair{similarity, std::pair{i, j}};
    }
  }
  return lowest;
}

std::vector<std::string> titlesOf(const SpeakerEmbeddingRecord& first, const SpeakerEmbeddingRecord& second) {
  std::vector<std::string> titles;
  for (const auto* record : {&first, &second}) {
    if (record->sourceTranscriptTitle) titles.push_back(*record->sourceTranscriptTitle);
  }
  std::ranges::sort(titles);
  titles.erase(std::unique(titles.begin(), titles.end()), titles.end());
  return titles;
}

std::optional<Finding> mixedFinding(const SpeakerProfile& profile) {
  if (profile.embeddings.size() < 2) return std::nullopt;
  const LeastAlikePair lowest = leastAlikePair(profile.embeddings);
  if (!lowest.records || !(lowest.similarity < mixedThreshold)) return std::nullopt;
  const auto [i, j] = *lowest.records;
  return Finding{profile.name, Finding::Mixed{lowest.similarity},
                 titlesOf(profile.embeddings[i], profile.embeddings[j])};
}

double bestSimilarity(const SpeakerProfile& first, const SpeakerProfile& second) {
  double best = 0;
  for (const auto& a : first.embeddings) {
    for (const auto& b : second.embeddings) best = std::max(best, SpeakerMatcher::cosineSimilarity(a.vector, b.vector));
  }
  return best;
}

std::string joined(const std::vector<std::string>& titles) {
  std::string text;
  for (const auto& title : titles) text += (text.empty() ? "" : ", ") + title;
  return text;
}

struct Advice {
  const Finding& finding;

  std::string operator()(const Finding::Collision& collision) const {
    return fmt::format(
        "\"{}\" and \"{}\" hold the same voice ({:.2f} alike). If they are one person, rename one into the other; if "
        "not, forget the wrong one.",
        finding.profileName, collision.with, collision.similarity);
  }

  std::string operator()(const Finding::Mixed& mixed) const {
    const std::string recordings =
        finding.sourceTitles.empty() ? "" : " Recordings from: " + joined(finding.sourceTitles) + ".";
    return fmt::format(
        "\"{}\" has differing voice samples ({:.2f} alike; review threshold {:.2f}). This can mean different recording "
        "conditions or another speaker. Review the saved samples.{}",
        finding.profileName, mixed.lowestSimilarity, mixedThreshold, recordings);
  }
};

}  // namespace

std::string Finding::id() const {
  if (const auto* collision = std::get_if<Collision>(&kind)) {
    const auto& [first, second] = std::minmax(profileName, collision->with);
    return "collision:" + first + ":" + second;
  }
  return "mixed:" + profileName;
}

std::string Finding::message() const { return std::visit(Advice{*this}, kind); }

std::vector<Finding> findings(const std::vector<SpeakerProfile>& profiles) {
  std::vector<const SpeakerProfile*> byName;
  byName.reserve(profiles.size());
  for (const auto& profile : profiles) byName.push_back(&profile);
  std::ranges::stable_sort(byName, [](const auto* a, const auto* b) { return a->name < b->name; });

  std::vector<Finding> found;
  for (const auto* profile : byName) {
    if (auto mixed = mixedFinding(*profile)) found.push_back(std::move(*mixed));
  }
  for (std::size_t a = 0; a < byName.size(); ++a) {
    for (std::size_t b = a + 1; b < byName.size(); ++b) {
      const double best = bestSimilarity(*byName[a], *byName[b]);
      if (best >= collisionThreshold) {
        found.push_back(Finding{byName[a]->name, Finding::Collision{byName[b]->name, best}, {}});
      }
    }
  }
  return found;
}

}  // namespace tessaryn::SpeakerProfileHealth
