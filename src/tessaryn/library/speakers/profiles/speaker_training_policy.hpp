#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tessaryn/library/speakers/profiles/speaker_profile.hpp"

/// Whether a voice sample may be added to a saved voice: it must resemble the profile it would
/// join and must not resemble another saved voice more. Only a `compatible` answer lets a caller
/// learn the sample.
namespace tessaryn::SpeakerTrainingPolicy {

inline constexpr double competitorStrength = 0.80;
inline constexpr double competitorLead = 0.05;
inline constexpr double tieBand = 0.05;
inline constexpr double ownResemblance = 0.70;

struct Assessment {
  enum class Kind {
    competingVoice,        ///< Another saved voice matches clearly better; `competitor` names it.
    compatible,            ///< The sample may be added.
    insufficientEvidence,  ///< Too unlike the profile, or not comparable with it.
    ambiguous,             ///< Another saved voice matches about as well.
  };

  Kind kind = Kind::insufficientEvidence;
  std::string competitor;  ///< Only for `competingVoice`.

  static Assessment competingVoice(std::string name) { return {Kind::competingVoice, std::move(name)}; }
  static Assessment compatible() { return {Kind::compatible, {}}; }
  static Assessment insufficientEvidence() { return {Kind::insufficientEvidence, {}}; }
  static Assessment ambiguous() { return {Kind::ambiguous, {}}; }

  /// What the review-clip flow tells the user; nothing for `compatible`.
  std::optional<std::string> clipMessage() const;

  bool operator==(const Assessment&) const = default;
};

/// The assessment of `vector` for `profile` (which may have no records yet) among all saved
/// `profiles` (which may hold `profile` itself). With `acceptsWeakMatch` a sample that is merely
/// unlike the profile is still compatible; a competing voice never is.
Assessment assess(std::span<const float> vector, const SpeakerProfile& profile,
                  const std::vector<SpeakerProfile>& profiles, bool acceptsWeakMatch);

}  // namespace tessaryn::SpeakerTrainingPolicy
