// Belongs to processing_run.hpp: per-track transcription, with its checkpoints, and the split-microphone echo pass.

#include <filesystem>

#include "tessaryn/library/model/resumable_transcription_engine.hpp"
#include "tessaryn/library/model/transcription_progress.hpp"
#include "tessaryn/library/recording/processing_run.hpp"
#include "tessaryn/library/speakers/naming/track_audio.hpp"
#include "tessaryn/library/store/transcript_assembler.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;

/// Tracks shorter than this hold no speech worth an engine call.
constexpr double shortestTranscribedSeconds = 0.5;

std::string speechCheckpointKey(TrackKind kind) {
  return kind == TrackKind::microphone ? "speech-microphone" : "speech-systemAudio";
}

/// Whether a saved transcription is the finished transcription of a track of `duration` seconds.
bool isRestorable(const TranscriptionProgress& saved, double duration) {
  return saved.complete && saved.isValid(duration);
}

/// The engine's passages for one file, by the richest call the engine offers: resumable (only
/// with checkpoints), reporting, plain.
std::vector<EngineSegment> callEngine(ProcessingRun& run, const fs::path& file, const std::string& key,
                                      const std::optional<TranscriptionProgress>& saved) {
  TranscriptionEngine& engine = run.pipeline.engine();
  const ProgressHandler& progress = run.pipeline.settings.progress;
  if (auto* resumable = dynamic_cast<ResumableTranscriptionEngine*>(&engine); resumable && run.checkpoints) {
    const ProcessingProgress& checkpoints = *run.checkpoints;
    const auto checkpoint = [&checkpoints, &key](const TranscriptionProgress& partial) {
      checkpoints.save(partial, key);
    };
    return resumable->transcribe(file, run.options, progress, saved, checkpoint, run.stop);
  }
  if (auto* reporting = dynamic_cast<ReportingTranscriptionEngine*>(&engine)) {
    return reporting->transcribe(file, run.options, progress, run.stop);
  }
  return engine.transcribe(file, run.options, run.stop);
}

std::optional<TrackTranscription> transcribeTrack(ProcessingRun& run, const TrackInfo& track) {
  std::optional<fs::path> file = trackAudioFile(run.sessionFolder, track);
  if (!file) return std::nullopt;
  const std::string name(trackDisplayName(track.kind));
  if (!(track.duration >= shortestTranscribedSeconds)) {
    run.report("Skipping empty " + name + " track");
    return std::nullopt;
  }
  run.report("Transcribing " + name + " (" + std::to_string(static_cast<std::int64_t>(track.duration)) + " s)");
  if (track.kind == TrackKind::microphone && run.echoCancelledMicrophone) file = run.echoCancelledMicrophone;
  run.checkCancelled();

  const std::string key = speechCheckpointKey(track.kind);
  std::optional<TranscriptionProgress> saved;
  if (run.checkpoints) saved = run.checkpoints->load<TranscriptionProgress>(key);
  std::vector<EngineSegment> segments;
  if (saved && isRestorable(*saved, track.duration)) {
    run.report("Restored transcription for " + name);
    segments = std::move(saved->segments);
  } else {
    segments = callEngine(run, *file, key, saved);
  }
  // Saved again after a restore too, so the checkpoint follows the track's current length.
  if (run.checkpoints) run.checkpoints->save(TranscriptionProgress{segments, track.duration, true}, key);
  run.checkCancelled();
  return TrackTranscription{track.kind, *file, track.duration, track.startOffset, std::move(segments)};
}

/// With a split microphone, the microphone's own passages are separated into voices; the ones
/// that only repeat the loudspeaker must go first, judged by their text alone.
void removeRepeatedSystemAudio(ProcessingRun& run) {
  const auto& suppressor = run.pipeline.settings.echoSuppressor;
  if (!run.attribution.splitMicrophone || !run.microphone || !run.systemAudio || !suppressor) return;
  EchoSuppressor byText = *suppressor;
  byText.overlapThreshold = 1.0;
  const std::vector<Segment> references =
      TranscriptAssembler::segments(run.systemAudio->segments, speaker::Them{}, run.systemAudio->offset);
  // One pass judges every microphone passage against the references on its own. The suppressor
  // never reads a passage's confidence, so that field carries each passage's index through it.
  const std::vector<EngineSegment>& tested = run.microphone->segments;
  std::vector<Segment> candidates = TranscriptAssembler::segments(tested, speaker::Me{}, run.microphone->offset);
  for (std::size_t index = 0; index < candidates.size(); ++index) candidates[index].confidence = index;
  candidates.insert(candidates.end(), references.begin(), references.end());
  std::vector<EngineSegment> kept;
  for (const Segment& segment : byText.suppress(candidates).kept) {
    if (!std::holds_alternative<speaker::Me>(segment.speaker)) continue;
    const EngineSegment& original = tested[static_cast<std::size_t>(segment.confidence.value_or(0))];
    EngineSegment survivor = original;
    survivor.text = segment.text;
    if (segment.text != original.text) survivor.words.reset();
    kept.push_back(std::move(survivor));
  }
  run.microphone->segments = std::move(kept);
  run.note(
      "Microphone echo: removed matching-text duplicates before local speaker separation; "
      "timing-only suppression off");
}

}  // namespace

void transcribeTracks(ProcessingRun& run) {
  for (const TrackInfo& track : run.working.tracks) {
    std::optional<TrackTranscription> transcription = transcribeTrack(run, track);
    if (!transcription) continue;
    // A later track of the same kind replaces the earlier one, as it shares its checkpoint.
    auto& slot = track.kind == TrackKind::microphone ? run.microphone : run.systemAudio;
    slot = std::move(transcription);
  }
  removeRepeatedSystemAudio(run);
}

}  // namespace tessaryn
