#include "tessaryn/library/speakers/profiles/speaker_training_policy.hpp"

#include <algorithm>

#include "tessaryn/foundation/text/case_mapping.hpp"
#include "tessaryn/library/speakers/profiles/speaker_matcher.hpp"

namespace tessaryn::SpeakerTrainingPolicy {
namespace {

struct Competitor {
  const SpeakerProfile* profile = nullptr;
  double score = 0;
};

bool isCompetitor(const SpeakerProfile& candidate, const SpeakerProfile& target) {
  // The name is compared without letter case but untrimmed.
  return candidate.id != target.id && lowercased(candidate.name) != lowercased(target.name);
}

std::optional<Competitor> strongestCompetitor(std::span<const float> unit, const SpeakerProfile& target,
                                              const std::vector<SpeakerProfile>& profiles) {
  std::optional<Competitor> strongest;
  for (const auto& candidate : profiles) {
    if (!isCompetitor(candidate, target)) continue;
    const double score = SpeakerMatcher::profileSimilarity(unit, candidate);
    if (!strongest || score > strongest->score) strongest = Competitor{&candidate, score};
  }
  return strongest;
}

}  // namespace

std::optional<std::string> Assessment::clipMessage() const {
  switch (kind) {
    case Kind::compatible:
      return std::nullopt;
    case Kind::competingVoice:
      return "This clip strongly matches " + competitor +
             ". You can save the name without adding this clip to a voice fingerprint.";
    case Kind::ambiguous:
      return "This clip matches more than one saved voice. You can save the name without adding this clip to a voice "
             "fingerprint.";
    case Kind::insufficientEvidence:
      return "This clip is not a close enough match to update the saved voice. You can still save the name.";
  }
  return std::nullopt;
}

Assessment assess(std::span<const float> vector, const SpeakerProfile& profile,
                  const std::vector<SpeakerProfile>& profiles, bool acceptsWeakMatch) {
  const auto unit = SpeakerMatcher::normalized(vector);
  if (!unit) return Assessment::insufficientEvidence();
  const bool comparable =
      std::ranges::all_of(profile.embeddings, [&](const auto& record) { return record.vector.size() == unit->size(); });
  if (!comparable) return Assessment::insufficientEvidence();

  const double own = SpeakerMatcher::profileSimilarity(*unit, profile);
  if (const auto competitor = strongestCompetitor(*unit, profile, profiles);
      competitor && competitor->score >= competitorStrength) {
    if (competitor->score - own >= competitorLead) return Assessment::competingVoice(competitor->profile->name);
    if (own - competitor->score < tieBand) return Assessment::ambiguous();
  }
  if (acceptsWeakMatch || profile.embeddings.empty() || own >= ownResemblance) return Assessment::compatible();
  return Assessment::insufficientEvidence();
}

}  // namespace tessaryn::SpeakerTrainingPolicy
