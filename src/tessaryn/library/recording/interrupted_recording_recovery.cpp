#include "tessaryn/library/recording/interrupted_recording_recovery.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <mutex>

#include "tessaryn/foundation/core/clock.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/os/entry_lookup.hpp"
#include "tessaryn/library/audio/speech_wav_format.hpp"
#include "tessaryn/library/audio/wav_info.hpp"
#include "tessaryn/library/store/capture_owner.hpp"

namespace tessaryn::InterruptedRecordingRecovery {
namespace {

namespace fs = std::filesystem;

/// The tracks that a device records, in the order they are rebuilt.
std::vector<TrackKind> tracksRecordedBy(CaptureDevice device) {
  switch (device) {
    case CaptureDevice::mac:
      return {TrackKind::microphone, TrackKind::systemAudio};
    case CaptureDevice::ios:
      return {TrackKind::microphone};
    case CaptureDevice::imported:
      return {};
  }
  return {};
}

bool isCandidate(const TranscriptSummary& row, const std::optional<std::set<Uuid>>& only) {
  if (row.isAgentChat() || row.duration) return false;
  return !only || only->contains(row.id);
}

double offsetOfFirst(const Transcript& transcript, TrackKind kind) {
  const auto track = std::ranges::find(transcript.tracks, kind, &TrackInfo::kind);
  return track == transcript.tracks.end() ? 0 : track->startOffset;
}

/// The track that the file at `file` holds, or nothing when it holds no audio: a missing file, a
/// file too short for a header, or one without a whole frame.
std::optional<TrackInfo> savedTrack(const Transcript& transcript, const fs::path& file, TrackKind kind) {
  // A track that could not be looked for is no missing track: the transcript would be ended without it.
  const auto properties = lstatIfPresent(file);
  if (!properties) return std::nullopt;
  if (!S_ISREG(properties->st_mode)) {
    throw TessarynError::invalidAudio("Recovery does not follow redirected audio files.");
  }
  // A capture killed before its header was written leaves a file that is no recording yet.
  if (fs::file_size(file) < SpeechWAVFormat::headerSize) return std::nullopt;
  WAVInfo::repairUnfinishedHeader(file);
  const WAVInfo info = WAVInfo::read(file);
  if (!(info.duration > 0)) return std::nullopt;
  return TrackInfo{kind, file.filename().string(), info.duration, offsetOfFirst(transcript, kind)};
}

bool recoverTranscript(const Uuid& id, TranscriptStore& store, const ProcessingQueuePersistence& persistence,
                       CaptureDevice device) {
  Transcript transcript = store.load(id);
  if (transcript.endedAt || device == CaptureDevice::imported || transcript.device != device) return false;
  const fs::path folder = store.sessionDirectory(id);
  if (isCaptureActive(folder)) return false;

  std::vector<TrackInfo> tracks;
  for (const TrackKind kind : tracksRecordedBy(device)) {
    if (auto track = savedTrack(transcript, folder / trackFileName(kind), kind)) tracks.push_back(std::move(*track));
  }
  if (tracks.empty()) return false;

  double latestEnd = 0;
  for (const TrackInfo& track : tracks) latestEnd = std::max(latestEnd, track.startOffset + track.duration);
  transcript.tracks = std::move(tracks);
  transcript.endedAt = transcript.startedAt + latestEnd;
  transcript.updatedAt = systemClock().now();
  if (!transcript.processingNotes) transcript.processingNotes.emplace();
  transcript.processingNotes->emplace_back(recoveryNote);
  {
    const std::scoped_lock lock(ProcessingQueuePersistence::fileLock());
    persistence.enqueue(id);
  }
  store.save(transcript);
  removeStaleCaptureOwner(folder);
  return true;
}

}  // namespace

std::vector<Uuid> recover(TranscriptStore& store, const ProcessingQueuePersistence& persistence, CaptureDevice device,
                          const std::optional<std::set<Uuid>>& only) {
  std::vector<Uuid> recovered;
  // One damaged track file must not keep the other recordings from being finished.
  std::exception_ptr firstRefusedAudio;
  for (const TranscriptSummary& row : store.list()) {
    if (!isCandidate(row, only)) continue;
    try {
      if (recoverTranscript(row.id, store, persistence, device)) recovered.push_back(row.id);
    } catch (const TessarynError& error) {
      if (error.kind() != TessarynError::Kind::invalidAudio) throw;
      if (!firstRefusedAudio) firstRefusedAudio = std::current_exception();
    }
  }
  if (firstRefusedAudio) std::rethrow_exception(firstRefusedAudio);
  return recovered;
}

}  // namespace tessaryn::InterruptedRecordingRecovery
