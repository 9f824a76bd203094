#pragma once

#include <boost/describe.hpp>
#include <vector>

#include "tessaryn/library/model/engine_segment.hpp"

namespace tessaryn {

/// How far the transcription of one track file has come: what a resumable engine hands over as a
/// checkpoint and is given back to continue from.
struct TranscriptionProgress {
  std::vector<EngineSegment> segments;  ///< So far, in seconds from the start of the track file.
  double processedThrough = 0;          ///< Seconds of the track that the segments cover.
  bool complete = false;                ///< The whole track is transcribed.

  /// How far a saved time may lie past what it must stay within, in seconds.
  static constexpr double tolerance = 0.001;

  /// Whether the progress can belong to a track of `duration` seconds: finite, ordered times within
  /// the processed stretch and the track, words within their passages, and when `complete`, processed
  /// to the end. Any NaN fails it.
  bool isValid(double duration) const;

  bool operator==(const TranscriptionProgress&) const = default;
};
BOOST_DESCRIBE_STRUCT(TranscriptionProgress, (), (segments, processedThrough, complete))

}  // namespace tessaryn
