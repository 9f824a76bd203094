#include "tessaryn/library/store/transcript_assembler.hpp"

#include <algorithm>
#include <cmath>

#include "tessaryn/foundation/text/white_space.hpp"

namespace tessaryn::TranscriptAssembler {
namespace {

bool isMe(const Speaker& speaker) { return std::holds_alternative<speaker::Me>(speaker); }

// A strict weak ordering of passages by start: starts that are numbers in ascending order, the
// infinities included, then every start that is NaN, all of which count as equal; at equal starts
// `me` goes first. A plain `<` on starts is no ordering once a NaN is among them, and sorting by it
// can corrupt the result.
bool startsBefore(const Segment& a, const Segment& b) {
  const bool aNumber = !std::isnan(a.start);
  const bool bNumber = !std::isnan(b.start);
  if (aNumber != bNumber) return aNumber;
  if (aNumber && a.start != b.start) return a.start < b.start;
  return isMe(a.speaker) && !isMe(b.speaker);
}

bool anyIsNaN(const Segment& a, const Segment& b) {
  return std::isnan(a.start) || std::isnan(a.end) || std::isnan(b.start) || std::isnan(b.end);
}

bool joins(const Segment& last, const Segment& next, double maximumGap, double maximumDuration) {
  if (anyIsNaN(last, next)) return false;
  if (last.speaker != next.speaker || last.sourceTrack != next.sourceTrack) return false;
  const bool closeEnough = next.start - last.end <= maximumGap;
  const bool shortEnough = std::max(last.end, next.end) - last.start <= maximumDuration;
  return closeEnough && shortEnough;
}

void join(Segment& last, const Segment& next) {
  last.text += ' ';
  last.text += next.text;
  last.end = std::max(last.end, next.end);
}

}  // namespace

std::vector<Segment> segments(const std::vector<EngineSegment>& engineSegments, const Speaker& speaker, double offset) {
  std::vector<Segment> passages;
  passages.reserve(engineSegments.size());
  for (const EngineSegment& engineSegment : engineSegments) {
    Segment passage;
    passage.speaker = speaker;
    passage.start = engineSegment.start + offset;
    passage.end = engineSegment.end + offset;
    passage.text = engineSegment.text;
    passage.confidence = engineSegment.confidence;
    passages.push_back(std::move(passage));
  }
  return passages;
}

std::vector<Segment> merge(std::vector<Segment> passages, double maximumGap, double maximumDuration) {
  std::erase_if(passages, [](const Segment& passage) { return isBlank(passage.text); });
  std::ranges::stable_sort(passages, startsBefore);
  std::vector<Segment> merged;
  for (Segment& passage : passages) {
    if (!merged.empty() && joins(merged.back(), passage, maximumGap, maximumDuration)) {
      join(merged.back(), passage);
    } else {
      merged.push_back(std::move(passage));
    }
  }
  return merged;
}

std::vector<Segment> assemble(const std::vector<EngineSegment>& microphone,
                              const std::vector<EngineSegment>& systemAudio, double microphoneOffset,
                              double systemAudioOffset, double maximumGap, double maximumDuration) {
  std::vector<Segment> passages = segments(microphone, speaker::Me{}, microphoneOffset);
  std::vector<Segment> others = segments(systemAudio, speaker::Them{}, systemAudioOffset);
  passages.insert(passages.end(), std::make_move_iterator(others.begin()), std::make_move_iterator(others.end()));
  return merge(std::move(passages), maximumGap, maximumDuration);
}

}  // namespace tessaryn::TranscriptAssembler
