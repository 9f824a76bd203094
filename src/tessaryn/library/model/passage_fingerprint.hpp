#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/library/model/segment.hpp"
#include "tessaryn/library/model/track_kind.hpp"

namespace tessaryn {

/// The voice evidence of one transcript passage, window by window.
struct PassageFingerprint {
  /// One analysis window of a passage, on the transcript's time line.
  struct Window {
    /// The outcome of a window. Coded as its case name.
    enum class Quality {
      clean,               ///< One voice, enough speech, a usable vector.
      overlap,             ///< Another passage of the track overlaps, or the analysis heard overlapping speech.
      multipleVoices,      ///< The analysis counted two or more speakers.
      insufficientSpeech,  ///< Too short, too little speech, or no usable vector.
      unavailable,         ///< The passage could not be analysed at all.
    };
    BOOST_DESCRIBE_NESTED_ENUM(Quality, clean, overlap, multipleVoices, insufficientSpeech, unavailable)

    double start = 0;
    double end = 0;
    Quality quality = Quality::unavailable;
    std::optional<std::vector<float>> vector;  ///< Unit length; only for `clean` windows.
    std::optional<double> speechSeconds;       ///< Only for `clean` windows.

    bool operator==(const Window&) const = default;
  };

  std::int64_t segmentIndex = 0;   ///< The passage's index in `segments` when collected.
  Segment segment;                 ///< The passage as it was; later checks compare its start, end and text.
  std::optional<TrackKind> track;  ///< The track whose audio was read; absent without one.
  double trackOffset = 0;          ///< That track's `startOffset`, 0 without a track.
  std::vector<Window> windows;     ///< In time order.

  bool operator==(const PassageFingerprint&) const = default;
};
BOOST_DESCRIBE_STRUCT(PassageFingerprint::Window, (), (start, end, quality, vector, speechSeconds))
BOOST_DESCRIBE_STRUCT(PassageFingerprint, (), (segmentIndex, segment, track, trackOffset, windows))

/// The per-passage voice fingerprints of a transcript.
struct PassageFingerprintCollection {
  /// The embedding model that every collection is made with now. Readers compare a stored `model`
  /// with it exactly; a collection of any other model counts as absent.
  static constexpr std::string_view currentModel = "tessaryn-speaker-embedding-1";

  std::string model;
  Date collectedAt;
  std::vector<PassageFingerprint> passages;  ///< By `segmentIndex`, ascending.

  /// Whether the collection was made with `currentModel`.
  bool isCurrent() const { return model == currentModel; }

  bool operator==(const PassageFingerprintCollection&) const = default;
};
BOOST_DESCRIBE_STRUCT(PassageFingerprintCollection, (), (model, collectedAt, passages))

}  // namespace tessaryn
