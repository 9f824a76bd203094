#pragma once

#include <map>
#include <string>
#include <vector>

#include "tessaryn/library/model/engine_segment.hpp"
#include "tessaryn/library/model/segment.hpp"
#include "tessaryn/library/model/speaker.hpp"
#include "tessaryn/library/speakers/diarization/speaker_turn.hpp"

/// Lays the speaker turns of one track onto its transcription: each engine passage becomes one or
/// more transcript passages spoken by numbered anonymous voices, split where the word timings show
/// the speaker change for a second or more (shorter flickers are absorbed).
///
/// Labels are "1", "2", ... in order of first appearance, anew for every call. Without turns every
/// passage is given the fallback speaker; so is every passage when the turns hold one voice and the
/// fallback is `them`. Engine times are seconds from the start of the track file; `offset` is added
/// to every output time. Inputs are taken to be finite.
namespace tessaryn::SpeakerLabeler {

/// One piece of an engine passage given to one speaker key.
struct SegmentPart {
  std::string speakerID;
  double start = 0;
  double end = 0;
  std::string text;

  bool operator==(const SegmentPart&) const = default;
};

struct Labelling {
  std::vector<Segment> segments;
  /// The label that each speaker key became; only keys that received a passage.
  std::map<std::string, std::string> labels;
};

Labelling label(const std::vector<EngineSegment>& engineSegments, const std::vector<SpeakerTurn>& turns,
                const Speaker& fallback, double offset);

std::vector<Segment> labelledSegments(const std::vector<EngineSegment>& engineSegments,
                                      const std::vector<SpeakerTurn>& turns, const Speaker& fallback, double offset);

}  // namespace tessaryn::SpeakerLabeler
