#pragma once

#include <optional>
#include <string>
#include <utility>

#include "tessaryn/library/model/segment.hpp"

namespace tessaryn::testing {

/// A passage of a transcript with only its speaker, times, text and, when given, its track.
inline Segment passage(Speaker speaker, double start, double end, std::string text = "words",
                       std::optional<TrackKind> sourceTrack = std::nullopt) {
  Segment segment;
  segment.speaker = std::move(speaker);
  segment.start = start;
  segment.end = end;
  segment.text = std::move(text);
  segment.sourceTrack = sourceTrack;
  return segment;
}

}  // namespace tessaryn::testing
