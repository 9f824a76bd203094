#include "tessaryn/library/model/transcription_progress.hpp"

#include <algorithm>
#include <cmath>

namespace tessaryn {
namespace {

constexpr double tolerance = TranscriptionProgress::tolerance;

bool isValidWord(const WordTiming& word, const EngineSegment& segment) {
  return std::isfinite(word.start) && std::isfinite(word.end) && word.start >= segment.start - tolerance &&
         word.start <= word.end && word.end <= segment.end + tolerance;
}

bool isValidSegment(const EngineSegment& segment, double processedThrough) {
  if (!std::isfinite(segment.start) || !std::isfinite(segment.end)) return false;
  if (segment.start < 0 || segment.start > segment.end || segment.end > processedThrough + tolerance) return false;
  if (!segment.words) return true;
  return std::ranges::all_of(*segment.words, [&](const WordTiming& word) { return isValidWord(word, segment); });
}

}  // namespace

bool TranscriptionProgress::isValid(double duration) const {
  // Comparisons are written so that a NaN anywhere makes them false.
  if (!std::isfinite(processedThrough) || !(processedThrough >= 0)) return false;
  if (!(processedThrough <= duration + tolerance)) return false;
  if (complete && !(std::abs(processedThrough - duration) <= tolerance)) return false;
  return std::ranges::all_of(segments,
                             [&](const EngineSegment& segment) { return isValidSegment(segment, processedThrough); });
}

}  // namespace tessaryn
