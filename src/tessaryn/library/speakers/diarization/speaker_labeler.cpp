#include "tessaryn/library/speakers/diarization/speaker_labeler.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "tessaryn/foundation/text/words.hpp"
#include "tessaryn/library/store/transcript_assembler.hpp"

namespace tessaryn::SpeakerLabeler {
namespace {

// The bucket table bounds the candidate search whatever the length of the recording.
constexpr double bucketsPerSpan = 4096;
constexpr double shortestRunSeconds = 1.0;

/// The turns of a track by start, with a table that gives, for each stretch of the time line, the
/// first turn that can reach it.
class TurnIndex {
 public:
  explicit TurnIndex(std::vector<SpeakerTurn> turns) : turns_(std::move(turns)) {
    std::ranges::stable_sort(turns_, {}, &SpeakerTurn::start);
    for (const auto& turn : turns_) starts_.push_back(turn.start);
    for (std::size_t k = 0; k < turns_.size(); ++k) firstTurnOf_.try_emplace(turns_[k].speaker, k);
    buildBuckets();
  }

  const std::vector<SpeakerTurn>& turns() const { return turns_; }

  /// The key that speaks most of [start, end], or the nearest turn's key when none overlaps it.
  const std::string& speakerOf(double start, double end) const {
    std::unordered_map<std::string_view, double> overlap;
    const auto [first, last] = candidates(start, end);
    for (std::size_t k = first; k < last; ++k) {
      const double shared = std::min(end, turns_[k].end) - std::max(start, turns_[k].start);
      if (shared > 0) overlap[turns_[k].speaker] += shared;
    }
    if (overlap.empty()) return nearestTurn(start, end).speaker;
    return largestShare(overlap);
  }

 private:
  void buildBuckets() {
    origin_ = turns_.front().start;
    double latestEnd = -std::numeric_limits<double>::infinity();
    for (const auto& turn : turns_) latestEnd = std::max(latestEnd, turn.end);
    const double span = latestEnd - origin_;
    width_ = span >= 1 && span / bucketsPerSpan >= 1 ? span / bucketsPerSpan : 1.0;
    const double count = std::floor(std::max(span, 1.0) / width_);
    lastBucket_ = std::isfinite(count) ? static_cast<std::size_t>(count) : 0;
    buckets_.assign(lastBucket_ + 1, turns_.size());
    std::size_t next = 0;
    for (std::size_t k = 0; k < turns_.size() && next <= lastBucket_; ++k) {
      const double reach = std::floor((turns_[k].end - origin_) / width_);
      if (!(reach >= static_cast<double>(next))) continue;
      const std::size_t upTo =
          std::min(lastBucket_, static_cast<std::size_t>(std::min(reach, static_cast<double>(lastBucket_))));
      for (; next <= upTo; ++next) buckets_[next] = k;
    }
  }

  std::size_t bucketOf(double time) const {
    const double bucket = std::floor((time - origin_) / width_);
    if (!(bucket > 0)) return 0;
    return bucket >= static_cast<double>(lastBucket_) ? lastBucket_ : static_cast<std::size_t>(bucket);
  }

  std::pair<std::size_t, std::size_t> candidates(double start, double end) const {
    const std::size_t first = start < origin_ ? 0 : buckets_[bucketOf(start)];
    const auto startsBefore = std::ranges::lower_bound(starts_, end);  // starts below `end`
    const auto last = static_cast<std::size_t>(startsBefore - starts_.begin());
    return {first, std::max(first, last)};
  }

  /// Among keys with the largest share, the one whose first turn comes first.
  const std::string& largestShare(const std::unordered_map<std::string_view, double>& overlap) const {
    double largest = -std::numeric_limits<double>::infinity();
    for (const auto& [key, share] : overlap) largest = std::max(largest, share);
    const std::string* chosen = nullptr;
    std::size_t chosenFirst = std::numeric_limits<std::size_t>::max();
    for (const auto& [key, share] : overlap) {
      if (share != largest) continue;
      const auto found = firstTurnOf_.find(std::string(key));
      if (found->second < chosenFirst) {
        chosenFirst = found->second;
        chosen = &turns_[found->second].speaker;
      }
    }
    return *chosen;
  }

  const SpeakerTurn& nearestTurn(double start, double end) const {
    const auto gapTo = [&](const SpeakerTurn& turn) {
      if (turn.start >= end) return turn.start - end;
      if (turn.end <= start) return start - turn.end;
      return 0.0;
    };
    const SpeakerTurn* nearest = &turns_.front();
    double nearestGap = gapTo(*nearest);
    for (const auto& turn : turns_) {
      const double gap = gapTo(turn);
      if (gap < nearestGap) {
        nearest = &turn;
        nearestGap = gap;
      }
    }
    return *nearest;
  }

  std::vector<SpeakerTurn> turns_;
  std::vector<double> starts_;
  std::unordered_map<std::string, std::size_t> firstTurnOf_;
  double origin_ = 0;
  double width_ = 1;
  std::size_t lastBucket_ = 0;
  std::vector<std::size_t> buckets_;
};

/// Consecutive words given to one speaker.
struct Run {
  std::string speaker;
  std::size_t firstWord = 0;
  std::size_t lastWord = 0;
};

std::vector<Run> runsOf(const std::vector<WordTiming>& words, const TurnIndex& index) {
  std::vector<Run> runs;
  for (std::size_t w = 0; w < words.size(); ++w) {
    const std::string& speaker = index.speakerOf(words[w].start, words[w].end);
    if (!runs.empty() && runs.back().speaker == speaker) {
      runs.back().lastWord = w;
    } else {
      runs.push_back(Run{speaker, w, w});
    }
  }
  return runs;
}

/// Short runs join the run before them; a short first run takes the second run's speaker.
std::vector<Run> mergedRuns(const std::vector<Run>& runs, const std::vector<WordTiming>& words) {
  std::vector<Run> merged;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const Run& run = runs[r];
    const bool isShort = words[run.lastWord].end - words[run.firstWord].start < shortestRunSeconds;
    const bool joinsLast = !merged.empty() && (isShort || merged.back().speaker == run.speaker);
    if (joinsLast) {
      merged.back().lastWord = run.lastWord;
    } else if (isShort) {
      merged.push_back(Run{runs[r + 1].speaker, run.firstWord, run.lastWord});
    } else {
      merged.push_back(run);
    }
  }
  return merged;
}

std::string textOf(const Run& run, const std::vector<WordTiming>& words) {
  std::string joined;
  for (std::size_t w = run.firstWord; w <= run.lastWord; ++w) joined += (w == run.firstWord ? "" : " ") + words[w].text;
  std::string text;
  for (const auto piece : splitOnWhitespace(joined)) {
    if (piece.empty()) continue;
    if (!text.empty()) text += ' ';
    text += piece;
  }
  return text;
}

std::vector<SegmentPart> partsOf(const EngineSegment& segment, const TurnIndex& index) {
  const SegmentPart whole{index.speakerOf(segment.start, segment.end), segment.start, segment.end, segment.text};
  if (!segment.words || segment.words->size() < 2) return {whole};
  const auto& words = *segment.words;
  const auto runs = runsOf(words, index);
  if (runs.size() < 2) return {whole};
  const auto merged = mergedRuns(runs, words);
  if (merged.size() < 2) return {whole};

  std::vector<SegmentPart> parts;
  for (const Run& run : merged) {
    std::string text = textOf(run, words);
    if (text.empty()) continue;
    parts.push_back(SegmentPart{run.speaker, words[run.firstWord].start, words[run.lastWord].end, std::move(text)});
  }
  return parts;
}

Segment passageOf(Speaker speaker, double start, double end, std::string text, std::optional<double> confidence) {
  Segment passage;
  passage.speaker = std::move(speaker);
  passage.start = start;
  passage.end = end;
  passage.text = std::move(text);
  passage.confidence = confidence;
  return passage;
}

bool holdsOneVoice(const std::vector<SpeakerTurn>& turns) {
  return std::ranges::all_of(turns, [&](const SpeakerTurn& turn) { return turn.speaker == turns.front().speaker; });
}

}  // namespace

Labelling label(const std::vector<EngineSegment>& engineSegments, const std::vector<SpeakerTurn>& turns,
                const Speaker& fallback, double offset) {
  std::vector<EngineSegment> ordered = engineSegments;
  std::ranges::stable_sort(ordered, {}, &EngineSegment::start);
  const bool allThem = std::holds_alternative<speaker::Them>(fallback) && !turns.empty() && holdsOneVoice(turns);
  if (turns.empty() || allThem) return Labelling{TranscriptAssembler::segments(ordered, fallback, offset), {}};

  const TurnIndex index(turns);
  Labelling result;
  std::map<std::string, std::size_t> numbers;
  for (const auto& engine : ordered) {
    for (auto& part : partsOf(engine, index)) {
      const auto [entry, isNew] = numbers.try_emplace(part.speakerID, numbers.size() + 1);
      const std::string label = std::to_string(entry->second);
      if (isNew) result.labels.emplace(part.speakerID, label);
      result.segments.push_back(passageOf(speaker::Anonymous{label}, part.start + offset, part.end + offset,
                                          std::move(part.text), engine.confidence));
    }
  }
  return result;
}

std::vector<Segment> labelledSegments(const std::vector<EngineSegment>& engineSegments,
                                      const std::vector<SpeakerTurn>& turns, const Speaker& fallback, double offset) {
  return label(engineSegments, turns, fallback, offset).segments;
}

}  // namespace tessaryn::SpeakerLabeler
