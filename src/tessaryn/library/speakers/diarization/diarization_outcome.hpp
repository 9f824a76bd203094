#pragma once

#include <map>
#include <string>
#include <vector>

#include "tessaryn/library/speakers/diarization/speaker_turn.hpp"

namespace tessaryn {

/// What speaker separation found on one track: its turns in the diarizer's order (consumers sort
/// them), one voice embedding per speaker key, and names already known for keys (a refiner fills
/// these with the names of recognised voice profiles). Whether every key of the turns has an
/// embedding is not fixed. Equal when the turns are equal in order and the maps hold the same keys
/// with equal values; a vector element that is not a number makes two outcomes unequal.
struct DiarizationOutcome {
  std::vector<SpeakerTurn> turns;
  std::map<std::string, std::vector<float>> embeddings;
  std::map<std::string, std::string> speakerNames;

  /// The one outcome with nothing in it, which every path that finds nothing returns.
  static const DiarizationOutcome& empty();

  bool operator==(const DiarizationOutcome&) const = default;
};

}  // namespace tessaryn
