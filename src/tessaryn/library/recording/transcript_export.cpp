// Belongs to recording_pipeline.hpp: processing as one call, export to the destinations and the audio rule after it.

#include <exception>

#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/describe.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/recording/processing_run.hpp"
#include "tessaryn/library/recording/retention_policy.hpp"
#include "tessaryn/library/speakers/fingerprints/passage_fingerprints.hpp"

namespace tessaryn {
namespace {

bool holdsRecord(const Transcript& transcript, const ExportRecord& record) {
  return std::ranges::any_of(transcript.exports, [&](const ExportRecord& held) {
    return held.destination == record.destination && held.location == record.location;
  });
}

/// A recording still being captured, or cut off before it was finished, may still get audio;
/// nothing removes it before it has an end.
bool mayStillBeRecorded(const Transcript& transcript) {
  return !transcript.endedAt && transcript.device != CaptureDevice::imported;
}

}  // namespace

Transcript RecordingPipeline::process(const Uuid& id, const TranscriptionOptions& options,
                                      const std::stop_token& stop) {
  throwIfCancelled(stop);
  ProcessingRun run(*this, id, options, stop);
  // Without audio and with passages there is nothing to work from: processing would save an empty
  // transcript over the one that exists.
  if (!run.loaded.needsProcessing()) return run.loaded;
  prepareRun(run);
  cancelMicrophoneEcho(run);
  openCheckpoints(run);
  transcribeTracks(run);
  attributeSpeakers(run);
  return completeRun(run);
}

Transcript RecordingPipeline::exportTranscript(const Uuid& id, const std::stop_token& stop, bool skipsDuplicates) {
  Transcript transcript = store_->load(id);
  const Transcript loaded = transcript;
  std::string failures;
  for (const auto& destination : destinations_) {
    try {
      ExportRecord record = destination->exportTranscript(transcript, stop);
      if (!skipsDuplicates || !holdsRecord(transcript, record)) transcript.exports.push_back(std::move(record));
    } catch (const Cancelled&) {
      throw;
    } catch (const std::exception& error) {  // The other destinations still get the transcript.
      if (!failures.empty()) failures += "; ";
      failures += destination->identifier() + ": " + describe(error);
    }
  }
  if (!skipsDuplicates || transcript != loaded) {
    saveIfUnchanged(transcript, loaded,
                    "The meeting changed during export. Its latest content was kept. Export it again to refresh "
                    "the note.");
  }
  if (!failures.empty()) throw TessarynError::destinationFailed(failures);
  return transcript;
}

Transcript RecordingPipeline::finishAfterExport(const Uuid& id) {
  Transcript transcript = store_->load(id);
  if (settings.capturePassageFingerprints && !transcript.tracks.empty()) {
    const bool complete = transcript.passageFingerprints && isComplete(*transcript.passageFingerprints, transcript);
    if (!complete)
      throw TessarynError::configuration("Passage fingerprints have not finished saving. Full audio was kept.");
  }
  const bool exported = !transcript.exports.empty();
  const bool complete = storageOnly_ && !transcript.segments.empty() && transcript.engine && transcript.endedAt;
  if (mayStillBeRecorded(transcript) ||
      !RetentionPolicy::shouldDeleteAudioAfterExport(retention_, exported, complete)) {
    return transcript;
  }
  store_->removeSessionDirectory(id);
  for (TrackInfo& track : transcript.tracks) track.fileName.reset();
  store_->save(transcript);
  return transcript;
}

}  // namespace tessaryn
