// Belongs to processing_run.hpp: the end of a run (fingerprints, review clips, the save and the clean-up after it).

#include <fmt/format.h>
#include <chrono>
#include <exception>

#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/describe.hpp"
#include "tessaryn/foundation/core/on_failure.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/recording/processing_run.hpp"
#include "tessaryn/library/speakers/fingerprints/passage_fingerprint_collector.hpp"
#include "tessaryn/library/speakers/review/voice_snippet_review.hpp"
#include "tessaryn/library/store/json_file_store.hpp"

namespace tessaryn {
namespace {

constexpr std::string_view fingerprintsCheckpointKey = "fingerprints";

JSONFileStore* fileStoreOf(const ProcessingRun& run) { return dynamic_cast<JSONFileStore*>(&run.pipeline.store()); }

void recordEngine(ProcessingRun& run) {
  const std::string name = run.pipeline.engine().name();
  run.working.engine = name;
  run.note("Engine: " + name);
}

/// A fulfilled request is cleared, and fingerprints of an earlier run never survive a new one.
void resetRunFields(ProcessingRun& run) {
  Transcript& transcript = run.working;
  transcript.speakerReprocessingRequested.reset();
  transcript.updatedAt = run.pipeline.now();
  run.previousSnippets = transcript.voiceSnippets.value_or(std::vector<VoiceSnippet>{});
  transcript.passageFingerprints.reset();
}

void collectFingerprints(ProcessingRun& run) {
  const RecordingPipelineSettings& settings = run.pipeline.settings;
  if (!settings.capturePassageFingerprints) return;
  if (!settings.voiceSnippetExtractor) {
    throw TessarynError::configuration(
        "Voice fingerprint models are unavailable. Prepare the speaker models or turn off passage fingerprints. "
        "Audio was kept.");
  }
  const Date collectedAt = run.pipeline.now();
  std::optional<PassageFingerprintCollection> restored;
  if (run.checkpoints) restored = run.checkpoints->load<PassageFingerprintCollection>(fingerprintsCheckpointKey);
  const std::optional<ProcessingProgress>& checkpoints = run.checkpoints;
  const auto saveCheckpoint = [&checkpoints](const PassageFingerprintCollection& partial) {
    if (checkpoints) checkpoints->save(partial, fingerprintsCheckpointKey);
  };
  run.working.passageFingerprints = PassageFingerprintCollector::collect(
      run.working, run.pipeline.store(), *settings.voiceSnippetExtractor, run.echoCancelledMicrophone, collectedAt,
      settings.progress, restored, saveCheckpoint, run.stop);
}

void extractReviewClips(ProcessingRun& run) {
  SpeakerSampleExtractor* extractor = run.pipeline.settings.voiceSnippetExtractor.get();
  JSONFileStore* store = fileStoreOf(run);
  if (!extractor || !store) return;
  run.report("Finding clear voices to identify");
  try {
    run.newSnippets = VoiceSnippetReview(*store).extractSnippets(run.working, *extractor, run.echoCancelledMicrophone,
                                                                 false, std::nullopt, run.stop);
  } catch (const Cancelled&) {
    throw;
  } catch (const std::exception& error) {
    run.checkCancelled();
    throw TessarynError::engineFailed("Could not preserve voice review clips: " + describe(error));
  }
  run.working.voiceSnippets = run.newSnippets;
}

void noteProcessingTime(ProcessingRun& run) {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - run.startedAt).count();
  run.note(fmt::format("Processing before export: {:.2f} s", seconds));
  run.working.updatedAt = run.pipeline.now();
}

/// Writes the run's transcript only when the stored one is still the one it loaded, so an edit
/// made while the engine worked is never undone. Clips made for a transcript that was not written
/// are removed again.
void saveRun(ProcessingRun& run) {
  const OnFailure removeNewClips([&] {
    if (JSONFileStore* store = fileStoreOf(run); store && !run.newSnippets.empty()) {
      VoiceSnippetReview(*store).deleteClipFiles(run.newSnippets, run.working.id);
    }
  });
  run.pipeline.saveIfUnchanged(run.working, run.loaded,
                               "The recording changed during transcription. Its latest content and audio were "
                               "kept. Try processing it again.");
}

bool removeQuietly(const ProcessingProgress& checkpoints) {
  try {
    checkpoints.removeAll();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void cleanUpAfterSave(ProcessingRun& run) {
  // Checkpoints that stay are never read again: the identity changed with the save.
  if (run.checkpoints) removeQuietly(*run.checkpoints);
  JSONFileStore* store = fileStoreOf(run);
  if (run.pipeline.settings.voiceSnippetExtractor && store) {
    VoiceSnippetReview(*store).deleteClipFiles(run.previousSnippets, run.working.id);
  }
}

}  // namespace

Transcript completeRun(ProcessingRun& run) {
  run.checkCancelled();
  recordEngine(run);
  resetRunFields(run);
  collectFingerprints(run);
  extractReviewClips(run);
  noteProcessingTime(run);
  saveRun(run);
  cleanUpAfterSave(run);
  return run.working;
}

}  // namespace tessaryn
