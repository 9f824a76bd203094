#pragma once

#include <string>
#include <variant>
#include <vector>

#include "tessaryn/library/speakers/profiles/speaker_profile.hpp"

/// Finds saved voices that went wrong: a profile holding samples of more than one person (mixed),
/// or two profiles holding the same person (a collision). Reads nothing and changes nothing; callers
/// hold back automatic use of the profiles that a finding names.
namespace tessaryn::SpeakerProfileHealth {

/// A profile is mixed when two of its samples (not both taught) are less alike than this.
inline constexpr double mixedThreshold = 0.70;
/// Two profiles collide when a sample of each is at least this alike.
inline constexpr double collisionThreshold = 0.85;

struct Finding {
  /// The lowest similarity between two samples of one profile.
  struct Mixed {
    double lowestSimilarity = 0;
    bool operator==(const Mixed&) const = default;
  };
  /// The highest similarity between a sample of each of two profiles.
  struct Collision {
    std::string with;  ///< The other profile's name.
    double similarity = 0;
    bool operator==(const Collision&) const = default;
  };
  using Kind = std::variant<Mixed, Collision>;

  std::string profileName;  ///< For a collision, the first of the pair in name order.
  Kind kind;
  /// For a mixed profile, the distinct titles of the recordings of its two least alike samples,
  /// sorted; empty for a collision.
  std::vector<std::string> sourceTitles;

  /// "mixed:" and the name, or "collision:" and the two names in text order, joined by ":".
  std::string id() const;
  /// The advice shown to the user.
  std::string message() const;

  bool operator==(const Finding&) const = default;
};

/// Mixed profiles in name order, then collisions in pair order. Names are ordered as plain text.
std::vector<Finding> findings(const std::vector<SpeakerProfile>& profiles);

}  // namespace tessaryn::SpeakerProfileHealth
