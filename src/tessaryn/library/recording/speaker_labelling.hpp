#pragma once

#include <boost/describe.hpp>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/library/model/segment.hpp"

namespace tessaryn {

/// What the speaker stage of a processing run found, kept as the "speakers" checkpoint so that an
/// interrupted run does not separate speakers twice.
struct SpeakerLabelling {
  /// The labelled passages, on the recording's clock: the unseparated microphone first, then each
  /// separated track in the order it was separated.
  std::vector<Segment> segments;
  std::map<std::string, std::vector<float>> embeddings;  ///< Unit voice vector by speaker label.
  std::map<std::string, std::string> names;              ///< Name by label, as the diarizer or refiner gave it.
  std::optional<std::string> note;                       ///< Per-track texts joined by "; ".

  bool operator==(const SpeakerLabelling&) const = default;
};
BOOST_DESCRIBE_STRUCT(SpeakerLabelling, (), (segments, embeddings, names, note))

}  // namespace tessaryn
