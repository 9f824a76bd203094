#include "tessaryn/library/recording/processing_run.hpp"

#include <cmath>
#include <exception>
#include <filesystem>

#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/audio/wav_info.hpp"
#include "tessaryn/library/speakers/diarization/speaker_reprocessing.hpp"
#include "tessaryn/library/speakers/naming/track_audio.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;

/// A track file that header repair may rewrite: the plain name of a regular file, not a link.
std::optional<fs::path> repairableTrackFile(const fs::path& sessionFolder, const TrackInfo& track) {
  std::optional<fs::path> file = trackAudioFile(sessionFolder, track);
  // A track that cannot be looked at is not repaired; reading it then fails with its own error.
  std::error_code error;
  if (!file || !fs::is_regular_file(fs::symlink_status(*file, error))) return std::nullopt;
  return file;
}

void checkReprocessable(ProcessingRun& run) {
  if (!run.reprocessing) return;
  checkSpeakerReprocessable(run.working, run.pipeline.store());
  if (!run.pipeline.settings.speakerDiarizer) {
    throw TessarynError::configuration("Turn on speaker separation before reprocessing speakers.");
  }
}

/// Whether the header was unfinished and is repaired now; an unrepairable one is the engine's to judge.
bool repairIfUnfinished(const fs::path& file) {
  try {
    return WAVInfo::repairUnfinishedHeader(file);
  } catch (const std::exception&) {
    return false;
  }
}

/// The length the header declares; nothing when it cannot be read.
std::optional<double> headerDuration(const fs::path& file) {
  try {
    return WAVInfo::read(file).duration;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

/// A capture that stopped without finishing its files leaves headers that claim no audio: they
/// are rewritten to cover what was written, and the recovered length is noted.
void repairUnfinishedTracks(ProcessingRun& run) {
  for (const TrackInfo& track : run.working.tracks) {
    const std::optional<fs::path> file = repairableTrackFile(run.sessionFolder, track);
    if (!file) continue;
    if (!repairIfUnfinished(*file)) continue;
    const double recovered = headerDuration(*file).value_or(0);
    const std::string text = "Recovered " + std::to_string(static_cast<std::int64_t>(recovered)) +
                             " s from an unfinished " + std::string(trackDisplayName(track.kind)) + " track";
    run.note(text);
    run.report(text);
  }
}

/// A header that holds more audio than the track records wins: sources may stop before their last
/// buffer is written.
void refreshTrackDurations(ProcessingRun& run) {
  for (TrackInfo& track : run.working.tracks) {
    const std::optional<fs::path> file = trackAudioFile(run.sessionFolder, track);
    if (!file) continue;
    const std::optional<double> duration = headerDuration(*file);
    if (duration && *duration > track.duration) track.duration = *duration;
  }
}

}  // namespace

std::string_view trackDisplayName(TrackKind kind) {
  return kind == TrackKind::microphone ? "microphone" : "system audio";
}

ProcessingRun::ProcessingRun(RecordingPipeline& pipeline, const Uuid& id, TranscriptionOptions options,
                             const std::stop_token& stop)
    : pipeline(pipeline),
      options(std::move(options)),
      stop(stop),
      loaded(pipeline.store().load(id)),
      working(loaded),
      attribution(loaded.speakerAttribution.value_or(SpeakerAttributionOptions{})),
      reprocessing(loaded.speakerReprocessingRequested.value_or(false)) {}

void ProcessingRun::checkCancelled() const { throwIfCancelled(stop); }

void prepareRun(ProcessingRun& run) {
  run.attribution.validate();
  checkReprocessable(run);
  run.sessionFolder = run.pipeline.store().sessionDirectory(run.working.id);
  repairUnfinishedTracks(run);
  refreshTrackDurations(run);
}

void openCheckpoints(ProcessingRun& run) {
  const auto& configuration = run.pipeline.settings.processingCheckpointConfiguration;
  if (!configuration) return;
  ProcessingProgress::Identity identity;
  identity.transcript = run.loaded;
  identity.configuration = *configuration;
  identity.engine = run.pipeline.engine().name();
  identity.options = run.options;
  for (const TrackInfo& track : run.working.tracks) {
    if (!track.fileName) continue;
    const std::optional<fs::path> file = trackAudioFile(run.sessionFolder, track);
    if (!file) throw TessarynError::invalidAudio("Cannot identify audio for resumable processing.");
    identity.audio.push_back(ProcessingProgress::AudioIdentity::of(*file));
  }
  run.checkpoints.emplace(run.sessionFolder, identity.encoded());
}

}  // namespace tessaryn
