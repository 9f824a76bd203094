// Belongs to recording_pipeline.hpp: capture and import, the operations that create recordings.

#include <algorithm>
#include <exception>
#include <filesystem>

#include "tessaryn/foundation/core/on_failure.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/text/white_space.hpp"
#include "tessaryn/library/audio/wav_info.hpp"
#include "tessaryn/library/recording/recording_pipeline.hpp"
#include "tessaryn/library/store/capture_owner.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;

/// A recording as it exists from its first moment: no end, no passages, no tracks yet.
Transcript newRecording(const Uuid& id, std::string title, CaptureDevice device, Date startedAt,
                        std::vector<Participant> participants, Date now) {
  Transcript transcript;
  transcript.id = id;
  transcript.title = std::move(title);
  transcript.startedAt = startedAt;
  transcript.device = device;
  transcript.participants = std::move(participants);
  transcript.createdAt = now;
  transcript.updatedAt = now;
  return transcript;
}

/// Stops sources that had started before a later one failed; their results and errors no longer
/// matter.
void stopQuietly(const std::vector<std::shared_ptr<AudioTrackSource>>& sources, const std::stop_token& stop) {
  for (const auto& source : sources) {
    try {
      source->stop(stop);
    } catch (...) {
      continue;  // The start's own error is the one reported.
    }
  }
}

/// Copies an imported file into a hidden folder of the session folder, under the track's own name,
/// checks that it reads as WAV and only then puts it in place, so a failed import never destroys the
/// track there and its error names the track ("system.wav"), not a name of its own.
WAVInfo copyTrackInto(const fs::path& source, const fs::path& destination) {
  const fs::path staging = destination.parent_path() / ".importing";
  const fs::path staged = staging / destination.filename();
  fs::create_directories(staging);
  const OnFailure removeStaged([&] {
    std::error_code ignored;
    fs::remove(staged, ignored);
    fs::remove(staging, ignored);
  });
  fs::copy_file(source, staged, fs::copy_options::overwrite_existing);
  const WAVInfo info = WAVInfo::read(staged);
  fs::rename(staged, destination);
  std::error_code ignored;
  fs::remove(staging, ignored);
  return info;
}

}  // namespace

Uuid RecordingPipeline::start(std::string title, CaptureDevice device,
                              const std::vector<std::shared_ptr<AudioTrackSource>>& sources,
                              std::vector<Participant> participants, const std::stop_token& stop) {
  const Date now = this->now();
  const Transcript transcript =
      newRecording(Uuid::random(), std::move(title), device, now, std::move(participants), now);
  store_->save(transcript);
  const fs::path folder = store_->sessionDirectory(transcript.id);
  captureOwner_ = writeCaptureOwner(folder);

  std::vector<std::shared_ptr<AudioTrackSource>> started;
  for (const auto& source : sources) {
    {
      const OnFailure abandonCapture([&] {
        stopQuietly(started, stop);
        releaseCaptureOwner(captureOwner_);
        captureOwner_.reset();
      });
      source->start(folder / trackFileName(source->kind()), stop);
    }
    started.push_back(source);
  }
  activeSources_ = std::move(started);
  activeTranscriptID_ = transcript.id;
  return transcript.id;
}

void RecordingPipeline::renameActiveRecording(std::string_view title) {
  if (!activeTranscriptID_) throw TessarynError::configuration("No active recording to rename.");
  const std::string_view trimmedTitle = trimmed(title);
  if (trimmedTitle.empty()) throw TessarynError::configuration("A meeting title cannot be empty.");
  Transcript transcript = store_->load(*activeTranscriptID_);
  if (transcript.title == trimmedTitle) return;
  transcript.title = std::string(trimmedTitle);
  transcript.updatedAt = now();
  store_->save(transcript);
}

Transcript RecordingPipeline::stop(const std::stop_token& stop) {
  if (!activeTranscriptID_) throw TessarynError::configuration("No active recording to stop.");
  std::vector<TrackResult> results;
  std::exception_ptr firstError;
  for (const auto& source : activeSources_) {
    try {
      results.push_back(source->stop(stop));
    } catch (...) {
      if (!firstError) firstError = std::current_exception();
    }
  }
  const Uuid id = *activeTranscriptID_;
  // Whatever happens next, the capture is over: a recording that is not saved finished is left to
  // the recovery of interrupted recordings.
  resetCaptureState();
  if (firstError) std::rethrow_exception(firstError);

  Transcript transcript = store_->load(id);
  transcript.tracks.clear();
  for (const TrackResult& result : results) transcript.tracks.push_back(result.trackInfo(transcript.startedAt));
  const Date now = this->now();
  transcript.endedAt = now;
  transcript.updatedAt = now;
  store_->save(transcript);
  return transcript;
}

Uuid RecordingPipeline::importAudio(std::string title, CaptureDevice device, Date startedAt,
                                    std::vector<Participant> participants, const std::vector<ImportedTrack>& tracks,
                                    const Uuid& id) {
  Transcript transcript = newRecording(id, std::move(title), device, startedAt, std::move(participants), now());
  const fs::path folder = store_->sessionDirectory(id);
  double latestEnd = 0;
  for (const ImportedTrack& track : tracks) {
    const std::string_view fileName = trackFileName(track.kind);
    const WAVInfo info = copyTrackInto(track.file, folder / fileName);
    transcript.tracks.push_back(TrackInfo{track.kind, std::string(fileName), info.duration, track.startOffset});
    latestEnd = std::max(latestEnd, track.startOffset + info.duration);
  }
  transcript.endedAt = startedAt + latestEnd;
  store_->save(transcript);
  return id;
}

void RecordingPipeline::resetCaptureState() {
  activeSources_.clear();
  releaseCaptureOwner(captureOwner_);
  captureOwner_.reset();
  activeTranscriptID_.reset();
}

}  // namespace tessaryn
