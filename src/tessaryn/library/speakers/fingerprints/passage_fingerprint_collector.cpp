#include "tessaryn/library/speakers/fingerprints/passage_fingerprint_collector.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/os/path_components.hpp"
#include "tessaryn/library/speakers/fingerprints/passage_fingerprints.hpp"
#include "tessaryn/library/speakers/naming/passage_overlap_index.hpp"
#include "tessaryn/library/speakers/naming/track_audio.hpp"
#include "tessaryn/library/speakers/profiles/voice_vector.hpp"

namespace tessaryn::PassageFingerprintCollector {
namespace {

using Window = PassageFingerprint::Window;
using Quality = Window::Quality;

/// "", "microphone" or "systemAudio": passages are worked through in the order of these texts.
std::string_view trackOrderText(const TrackInfo* track) {
  if (!track) return "";
  return track->kind == TrackKind::microphone ? "microphone" : "systemAudio";
}

std::vector<std::int64_t> processingOrder(const PassageOverlapIndex& index, std::size_t count) {
  std::vector<std::int64_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = static_cast<std::int64_t>(i);
  std::ranges::stable_sort(order, [&](std::int64_t a, std::int64_t b) {
    return trackOrderText(index.trackOf(a)) < trackOrderText(index.trackOf(b));
  });
  return order;
}

bool hasUsableTiming(const Segment& passage, double offset) {
  return std::isfinite(passage.start) && std::isfinite(passage.end) && passage.end > passage.start &&
         passage.start >= offset;
}

bool wasAnalysed(const PassageFingerprint& fingerprint) {
  return !fingerprint.windows.empty() && std::ranges::none_of(fingerprint.windows, [](const Window& window) {
    return window.quality == Quality::unavailable;
  });
}

Window windowOf(double start, double end, Quality quality) {
  return Window{start, end, quality, std::nullopt, std::nullopt};
}

Window judged(double start, double end, const SpeakerSampleAnalysis& analysis) {
  if (analysis.hasOverlap()) return windowOf(start, end, Quality::overlap);
  if (analysis.hasMultipleSpeakers()) return windowOf(start, end, Quality::multipleVoices);
  if (!(analysis.speechSeconds >= shortestSpeechSeconds) || !analysis.vector) {
    return windowOf(start, end, Quality::insufficientSpeech);
  }
  auto unit = SpeakerMatcher::normalized(*analysis.vector);
  if (!unit) return windowOf(start, end, Quality::insufficientSpeech);
  return Window{start, end, Quality::clean, std::move(unit), analysis.speechSeconds};
}

std::vector<PassageFingerprint> byIndex(std::vector<PassageFingerprint> passages) {
  std::ranges::stable_sort(passages, {}, &PassageFingerprint::segmentIndex);
  return passages;
}

/// Spaces the checkpoints so that each waits until the passages analysed since the last make up a
/// share of the collection: every checkpoint copies the whole collection, so one after each passage
/// would cost time and bytes quadratic in the passages, while this keeps their total proportional
/// to the collection. A stopped run repeats at most that share of its analysis.
class CheckpointPacing {
 public:
  /// A checkpoint is due once the analysed passages since the last reach 1/16 of those gathered.
  static constexpr std::size_t shareDivisor = 16;

  void passageAnalysed() { ++analysedSinceCheckpoint_; }
  bool isDue(std::size_t gathered) const {
    return analysedSinceCheckpoint_ > 0 && analysedSinceCheckpoint_ * shareDivisor >= gathered;
  }
  bool hasUnsavedAnalysis() const { return analysedSinceCheckpoint_ > 0; }
  void checkpointTaken() { analysedSinceCheckpoint_ = 0; }

 private:
  std::size_t analysedSinceCheckpoint_ = 0;
};

/// One run of the collector over one transcript.
class Run {
 public:
  Run(const Transcript& transcript, SpeakerSampleExtractor& extractor, std::filesystem::path sessionFolder,
      const std::optional<std::filesystem::path>& microphoneFile, std::stop_token stop)
      : transcript_(transcript),
        extractor_(extractor),
        sessionFolder_(std::move(sessionFolder)),
        microphoneFile_(microphoneFile),
        stop_(std::move(stop)),
        overlaps_(transcript) {}

  const PassageOverlapIndex& overlaps() const { return overlaps_; }

  /// The fingerprint of one passage that has a track with audio, analysed window by window.
  PassageFingerprint analysed(std::int64_t index, const TrackInfo& track) {
    const Segment& passage = transcript_.segments[static_cast<std::size_t>(index)];
    const std::filesystem::path audio = audioOf(track);
    throwIfCancelled(stop_);
    std::vector<Window> windows;
    for (double start = passage.start;;) {
      const double end = std::min(start + windowSeconds, passage.end);
      windows.push_back(classified(index, track, audio, start, end));
      const double next = start + windowSeconds;
      // A start so large that the step adds nothing would cut the same window for ever.
      if (!(passage.end > next) || !(next > start)) break;
      throwIfCancelled(stop_);
      start = next;
    }
    return PassageFingerprint{index, passage, track.kind, track.startOffset, std::move(windows)};
  }

 private:
  std::filesystem::path audioOf(const TrackInfo& track) const {
    if (track.kind == TrackKind::microphone && microphoneFile_) {
      if (isReadableFile(*microphoneFile_)) return *microphoneFile_;
    } else if (auto file = readableTrackAudio(sessionFolder_, track)) {
      return *file;
    }
    throw TessarynError::invalidAudio("Audio disappeared before passage fingerprints were saved.");
  }

  Window classified(std::int64_t index, const TrackInfo& track, const std::filesystem::path& audio, double start,
                    double end) {
    if (overlaps_.overlapsOther(track.kind, index, start, end)) return windowOf(start, end, Quality::overlap);
    if (end - start < shortestSpeechSeconds) return windowOf(start, end, Quality::insufficientSpeech);
    const auto analysis = extractor_.analyze(audio, start - track.startOffset, end - track.startOffset, stop_);
    return judged(start, end, analysis);
  }

  const Transcript& transcript_;
  SpeakerSampleExtractor& extractor_;
  std::filesystem::path sessionFolder_;
  const std::optional<std::filesystem::path>& microphoneFile_;
  std::stop_token stop_;
  PassageOverlapIndex overlaps_;
};

PassageFingerprint unavailable(std::int64_t index, const Segment& passage, const TrackInfo* track) {
  return PassageFingerprint{index,
                            passage,
                            track ? std::optional(track->kind) : std::nullopt,
                            track ? track->startOffset : 0.0,
                            {windowOf(passage.start, passage.end, Quality::unavailable)}};
}

}  // namespace

PassageFingerprintCollection collect(const Transcript& transcript, TranscriptStore& store,
                                     SpeakerSampleExtractor& extractor,
                                     const std::optional<std::filesystem::path>& microphoneFile, Date collectedAt,
                                     const ProgressHandler& progress,
                                     const std::optional<PassageFingerprintCollection>& previous,
                                     const Checkpoint& checkpoint, const std::stop_token& stop) {
  Run run(transcript, extractor, store.sessionDirectory(transcript.id), microphoneFile, stop);
  const auto reusable = PassageFingerprintLookup::of(previous);
  const std::size_t total = transcript.segments.size();

  std::vector<PassageFingerprint> gathered;
  gathered.reserve(total);
  CheckpointPacing pacing;
  const auto takeCheckpoint = [&] {
    checkpoint(makeFingerprintCollection(collectedAt, byIndex(gathered)));
    pacing.checkpointTaken();
  };
  const auto order = processingOrder(run.overlaps(), total);
  for (std::size_t n = 0; n < order.size(); ++n) {
    throwIfCancelled(stop);
    if (n % passagesPerProgressLine == 0 && progress) {
      progress(fmt::format("Fingerprinting voices: {} of {} passages", n + 1, total));
    }
    const std::int64_t index = order[n];
    if (const auto* kept = reusable.find(index, transcript); kept && wasAnalysed(*kept)) {
      gathered.push_back(*kept);
      continue;
    }
    const Segment& passage = transcript.segments[static_cast<std::size_t>(index)];
    const TrackInfo* track = run.overlaps().trackOf(index);
    const double offset = track ? track->startOffset : 0.0;
    if (!track || !track->fileName || !hasUsableTiming(passage, offset)) {
      gathered.push_back(unavailable(index, passage, track));
      continue;
    }
    gathered.push_back(run.analysed(index, *track));
    pacing.passageAnalysed();
    if (checkpoint && pacing.isDue(gathered.size())) takeCheckpoint();
  }
  // The finished collection is a checkpoint too, so that a run stopped after this resumes past it.
  if (checkpoint && pacing.hasUnsavedAnalysis()) takeCheckpoint();
  return makeFingerprintCollection(collectedAt, byIndex(std::move(gathered)));
}

}  // namespace tessaryn::PassageFingerprintCollector
