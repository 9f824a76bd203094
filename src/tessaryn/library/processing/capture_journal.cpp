#include "tessaryn/library/processing/capture_journal.hpp"

#include <algorithm>

#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/foundation/os/atomic_write.hpp"
#include "tessaryn/foundation/os/bounded_read.hpp"
#include "tessaryn/foundation/os/entry_lookup.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;

/// The journal holds one attempt; anything larger is not a journal.
constexpr std::size_t maximumJournalBytes = std::size_t{1024} * 1024;

/// Whether a reported track shows a first buffer or a first signal that the kept session did not.
bool trackStarted(const MacRecordingTrack& reported, const MacRecordingSession& kept) {
  const auto previous = std::ranges::find(kept.tracks, reported.kind, &MacRecordingTrack::kind);
  const bool hadBuffer = previous != kept.tracks.end() && previous->lastBufferAt;
  const bool hadSignal = previous != kept.tracks.end() && previous->lastSignalAt;
  return (!hadBuffer && reported.lastBufferAt) || (!hadSignal && reported.lastSignalAt);
}

}  // namespace

MacCaptureAttempt MacCaptureAttempt::requested(Date requestedAt, std::vector<TrackKind> tracks,
                                               std::optional<Date> detectionPromptAt) {
  MacCaptureAttempt attempt;
  attempt.requestedAt = requestedAt;
  attempt.requestedTracks = std::move(tracks);
  attempt.detectionPromptAt = detectionPromptAt;
  return attempt;
}

void MacCaptureAttempt::markRecording(MacRecordingSession recording) {
  session = std::move(recording);
  phase = Phase::recording;
}

bool MacCaptureAttempt::updateSession(const MacRecordingSession& reported) {
  if (phase != Phase::recording || !session || reported.id != session->id) return false;
  const bool started =
      std::ranges::any_of(reported.tracks, [&](const auto& track) { return trackStarted(track, *session); });
  const bool staleAndChanged =
      reported.observedAt - session->observedAt >= refreshSeconds && reported.tracks != session->tracks;
  if (!started && !staleAndChanged) return false;
  session = reported;
  return true;
}

void MacCaptureAttempt::markStopping(std::optional<MacRecordingSession> stopping) {
  if (stopping) session = std::move(stopping);
  phase = Phase::stopping;
}

void MacCaptureAttempt::finish(Date at, std::optional<MacRecordingFailure> reason) {
  finishedAt = at;
  failure = reason;
  phase = reason ? Phase::failed : Phase::stopped;
}

bool MacCaptureJournal::markInterrupted() {
  if (!lastCaptureAttempt) return false;
  using Phase = MacCaptureAttempt::Phase;
  const Phase phase = lastCaptureAttempt->phase;
  if (phase == Phase::stopped || phase == Phase::failed || phase == Phase::interrupted) return false;
  lastCaptureAttempt->phase = Phase::interrupted;
  return true;
}

MacCaptureJournal MacCaptureJournal::load(const fs::path& folder) {
  const fs::path file = folder / fileName;
  // A journal that could not be looked for is not taken for none: the next save would replace the
  // attempt it holds.
  if (!entryIsPresent(file)) return {};
  return TessarynJSON::decode<MacCaptureJournal>(readRegularFile(file, maximumJournalBytes));
}

void MacCaptureJournal::save(const fs::path& folder) const {
  fs::create_directories(folder);
  const std::string text = TessarynJSON::encode(*this);
  writeFileAtomically(folder / fileName, text);
}

}  // namespace tessaryn
