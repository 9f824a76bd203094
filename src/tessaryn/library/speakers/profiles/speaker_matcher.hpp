#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/library/model/participant.hpp"
#include "tessaryn/library/speakers/profiles/speaker_profile.hpp"
#include "tessaryn/library/speakers/profiles/voice_vector.hpp"

namespace tessaryn {

/// A diarized speaker recognised as a saved voice.
struct SpeakerMatch {
  std::string speakerID;  ///< The speaker key whose embedding was matched.
  Uuid profileID;
  std::string name;  ///< The profile's name when it was matched.
  double similarity = 0;

  bool operator==(const SpeakerMatch&) const = default;
};

}  // namespace tessaryn

/// Which saved voice a diarized speaker is, by cosine similarity of its embedding with the records
/// of every profile. Every result is independent of map order: keys and profiles are ordered before
/// they are scored.
namespace tessaryn::SpeakerMatcher {

inline constexpr double defaultThreshold = 0.8;
inline constexpr double defaultMargin = 0.05;

/// The best cosine similarity of `vector` with any record of the profile, never below 0; 0 for a
/// profile without records.
double profileSimilarity(std::span<const float> vector, const SpeakerProfile& profile);

/// The accepted speakers, by key. A speaker is accepted when its best profile scores at least the
/// threshold and leads every other profile by at least the margin (a tie for the top is never a
/// lead). Each profile names at most one speaker, the one it resembles most; equal similarities go
/// to the key that comes first by `speakerIDPrecedes`, equal scores to the profile whose id text
/// comes first.
std::map<std::string, SpeakerMatch> match(const std::map<std::string, std::vector<float>>& embeddings,
                                          const std::vector<SpeakerProfile>& profiles,
                                          double threshold = defaultThreshold, double margin = defaultMargin);

/// The profiles that may be matched in a recording with these participants: when any participant's
/// name matches a profile, only those profiles and the voices set up by enrollment; otherwise all.
/// Input order is kept.
std::vector<SpeakerProfile> eligibleProfiles(const std::vector<SpeakerProfile>& profiles,
                                             const std::vector<Participant>& participants);

/// The order of speaker keys: decimal numbers by value ("2" before "10"), everything else, and equal
/// numbers, as text ("01" before "1", "10" before "A"). The relation is not transitive across
/// numbers and text ("2", "10", "1a" form a cycle), so keys are put in text order first and then
/// sorted with `mergeSort`, which gives a fixed order regardless.
bool speakerIDPrecedes(std::string_view first, std::string_view second);

/// The keys in the order of `speakerIDPrecedes`.
std::vector<std::string> orderedSpeakerIDs(std::vector<std::string> keys);

}  // namespace tessaryn::SpeakerMatcher
