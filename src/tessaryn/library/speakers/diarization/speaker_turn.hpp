#pragma once

#include <string>

namespace tessaryn {

/// One stretch of a track's audio that speaker separation gave to one voice. Times are seconds from
/// the start of the track's file; the speaker key is opaque and only compared for equality.
struct SpeakerTurn {
  double start = 0;
  double end = 0;
  std::string speaker;

  /// `end - start`, or 0 when that is negative or not a number.
  double duration() const {
    const double length = end - start;
    return length >= 0 ? length : 0;
  }

  bool operator==(const SpeakerTurn&) const = default;
};

}  // namespace tessaryn
