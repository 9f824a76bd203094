#pragma once

#include <map>
#include <string>
#include <vector>

#include "tessaryn/library/speakers/diarization/diarization_outcome.hpp"
#include "tessaryn/library/speakers/diarization/speaker_turn.hpp"
#include "tessaryn/library/speakers/profiles/speaker_profile.hpp"

namespace tessaryn {

/// A window of speech cut from a turn, with the voice embedding made of it.
struct SpeakerWindowEmbedding {
  SpeakerTurn turn;  ///< The window's times and the speaker key of the turn it was cut from.
  std::vector<float> vector;

  bool operator==(const SpeakerWindowEmbedding&) const = default;
};

}  // namespace tessaryn

/// Corrects a separation with short windows of speech recognised as saved voices: stretches of a
/// cluster that touching windows confidently recognise as one profile become turns of their own,
/// keyed "profile-" and the profile's id, and clusters recognised as a whole join such a key. The
/// building block of a `SpeakerRefiner`, which makes the window embeddings with its own model.
namespace tessaryn::SpeakerWindowRefinement {

inline constexpr double shortestWindowLength = 1.5;
inline constexpr double longestWindowLength = 10.0;
/// Windows closer than this, end to start, touch.
inline constexpr double touchingGap = 0.05;
/// Touching windows agree when their vectors are at least this alike.
inline constexpr double neighbourAgreement = 0.70;

/// "profile-" and the profile id's upper-case text.
std::string refinedKey(const Uuid& profileID);

/// Consecutive windows of `windowLength` seconds (1.5 to 10, else none) cut from each valid turn
/// (finite, starting at 0 or later, not empty), in order of start. A window shorter than 1.5 s, or
/// one that overlaps a turn of another speaker key, is left out.
std::vector<SpeakerTurn> windows(const std::vector<SpeakerTurn>& turns, double windowLength);

/// The outcome with confirmed window recognitions applied. Returned unchanged when there are no
/// profiles or windows, when the profiles have any health finding, or when nothing is confirmed.
DiarizationOutcome refine(const DiarizationOutcome& outcome,
                          const std::vector<SpeakerWindowEmbedding>& windowEmbeddings,
                          const std::vector<SpeakerProfile>& profiles, double threshold, double margin);

}  // namespace tessaryn::SpeakerWindowRefinement
