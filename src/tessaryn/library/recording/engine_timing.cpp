#include "tessaryn/library/recording/engine_timing.hpp"

#include <cmath>

#include "tessaryn/library/model/transcription_progress.hpp"

namespace tessaryn {
namespace {

constexpr double tolerance = TranscriptionProgress::tolerance;

bool isUsableWord(const WordTiming& word, const EngineSegment& segment) {
  return std::isfinite(word.start) && std::isfinite(word.end) && word.start >= segment.start - tolerance &&
         word.start <= word.end && word.end <= segment.end + tolerance;
}

bool isUsableSegment(const EngineSegment& segment, double duration) {
  const bool timesHold = std::isfinite(segment.start) && std::isfinite(segment.end) && segment.start >= 0 &&
                         segment.start <= segment.end && segment.end <= duration + tolerance;
  if (!timesHold) return false;
  if (!segment.words) return true;
  for (const WordTiming& word : *segment.words) {
    if (!isUsableWord(word, segment)) return false;
  }
  return true;
}

}  // namespace

bool hasValidTiming(const std::vector<EngineSegment>& segments, double duration) {
  for (const EngineSegment& segment : segments) {
    if (!isUsableSegment(segment, duration)) return false;
  }
  return true;
}

}  // namespace tessaryn
