// Belongs to processing_run.hpp: the microphone track's echo of the system audio cancelled, before transcription.

#include <cmath>
#include <exception>

#include "tessaryn/foundation/core/describe.hpp"
#include "tessaryn/library/recording/processing_run.hpp"
#include "tessaryn/library/speakers/naming/track_audio.hpp"

namespace tessaryn {
namespace {

/// Tracks shorter than this are not worth cancelling echo in.
constexpr double shortestCancelledSeconds = 0.5;
constexpr std::string_view cancelledMicrophoneFileName = "mic-aec.wav";

const TrackInfo* firstTrackOf(const Transcript& transcript, TrackKind kind) {
  for (const TrackInfo& track : transcript.tracks) {
    if (track.kind == kind) return &track;
  }
  return nullptr;
}

bool isLongEnough(const TrackInfo& track) { return track.duration >= shortestCancelledSeconds; }

}  // namespace

void cancelMicrophoneEcho(ProcessingRun& run) {
  TrackPreprocessor* preprocessor = run.pipeline.settings.trackPreprocessor.get();
  if (!preprocessor) return;
  const TrackInfo* microphone = firstTrackOf(run.working, TrackKind::microphone);
  const TrackInfo* systemAudio = firstTrackOf(run.working, TrackKind::systemAudio);
  if (!microphone || !systemAudio || !isLongEnough(*microphone) || !isLongEnough(*systemAudio)) return;
  const auto microphoneFile = trackAudioFile(run.sessionFolder, *microphone);
  const auto systemAudioFile = trackAudioFile(run.sessionFolder, *systemAudio);
  if (!microphoneFile || !systemAudioFile) return;

  const std::filesystem::path output = run.sessionFolder / cancelledMicrophoneFileName;
  TrackPreprocessingReport report;
  try {
    report = preprocessor->process(*microphoneFile, *systemAudioFile, output,
                                   systemAudio->startOffset - microphone->startOffset, run.pipeline.settings.progress,
                                   run.stop);
  } catch (const std::exception& error) {  // The recorded microphone is transcribed instead.
    const std::string text = "Echo cancellation skipped: " + describe(error);
    run.report(text);
    run.note(text);
    return;
  }
  run.report(report.summary);
  run.note(report.summary);
  if (report.applied) run.echoCancelledMicrophone = output;
}

}  // namespace tessaryn
