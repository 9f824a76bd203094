#include "tessaryn/library/recording/transcript_edits.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <map>

#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/describe.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/os/bounded_read.hpp"
#include "tessaryn/foundation/text/case_mapping.hpp"
#include "tessaryn/foundation/text/white_space.hpp"
#include "tessaryn/library/notes/folder_destination.hpp"
#include "tessaryn/library/recording/retention_policy.hpp"
#include "tessaryn/library/store/json_file_store.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view changedDuringExport =
    "The meeting changed during export. Its latest content was kept. Export it again to refresh the note.";
/// A note is a page of text; anything larger is not one of ours.
constexpr std::size_t maximumNoteBytes = std::size_t{16} * 1024 * 1024;

/// What exporting to every destination gave: the new records and the destinations that failed.
struct Reexport {
  std::vector<ExportRecord> records;
  std::set<std::string> failedDestinations;
  std::string failures;
};

Reexport exportToAll(const RecordingPipeline& pipeline, const Transcript& transcript, const std::stop_token& stop) {
  Reexport result;
  for (const auto& destination : pipeline.destinations()) {
    try {
      result.records.push_back(destination->exportTranscript(transcript, stop));
    } catch (const Cancelled&) {
      throw;
    } catch (const std::exception& error) {  // The other destinations still get the meeting.
      result.failedDestinations.insert(destination->identifier());
      if (!result.failures.empty()) result.failures += "; ";
      result.failures += destination->identifier() + ": " + describe(error);
    }
  }
  return result;
}

/// One record per location, the latest, in the order the locations first appear.
std::vector<ExportRecord> latestExportsByLocation(const std::vector<ExportRecord>& exports) {
  std::vector<ExportRecord> latest;
  for (const ExportRecord& record : exports) {
    auto held = std::ranges::find(latest, record.location, &ExportRecord::location);
    if (held == latest.end()) {
      latest.push_back(record);
    } else if (!(record.exportedAt < held->exportedAt)) {
      *held = record;
    }
  }
  return latest;
}

std::vector<std::string> locationsOf(const std::vector<ExportRecord>& records) {
  std::vector<std::string> locations;
  locations.reserve(records.size());
  for (const ExportRecord& record : records) locations.push_back(record.location);
  return locations;
}

/// Whether the old note is a file that was just written, under the same name or another that
/// leads to the same file.
bool wasRewritten(const std::string& location, const std::vector<std::string>& written) {
  for (const std::string& path : written) {
    std::error_code error;
    if (path == location || fs::equivalent(path, location, error)) return true;
  }
  return false;
}

bool isInExportFolder(const std::string& location, const RecordingPipeline& pipeline) {
  const fs::path folder = fs::path(location).parent_path().lexically_normal();
  for (const auto& destination : pipeline.destinations()) {
    const auto* folderBacked = dynamic_cast<const FolderBackedDestination*>(destination.get());
    if (folderBacked && folderBacked->folderURL().lexically_normal() == folder) return true;
  }
  return false;
}

/// Deletes an old note only when its front matter names this transcript. Says whether it did.
bool deleteOwnNote(const std::string& location, const Uuid& id) {
  std::string text;
  try {
    text = readRegularFile(location, maximumNoteBytes, LinkPolicy::refuse);
  } catch (const std::exception&) {  // A note that cannot be read cannot be vouched for.
    return false;
  }
  if (FolderDestination::frontMatterTranscriptID(text) != id.text()) return false;
  std::error_code error;
  return fs::remove(location, error);
}

bool isChat(const TranscriptSummary& row) { return row.isAgentChat(); }

}  // namespace

std::vector<Participant> normalizedParticipants(const std::vector<Participant>& attendees) {
  std::vector<Participant> kept;
  std::set<std::string> seen;
  for (const Participant& attendee : attendees) {
    const std::string name(trimmed(attendee.name));
    if (name.empty()) continue;
    const std::string email = attendee.email ? std::string(trimmed(*attendee.email)) : std::string();
    const std::string key = lowercased(email.empty() ? name : email);
    if (!seen.insert(key).second) continue;
    Participant participant = attendee;
    participant.name = name;
    kept.push_back(std::move(participant));
  }
  return kept;
}

Transcript setAttendees(const RecordingPipeline& pipeline, const Uuid& id, const std::vector<Participant>& attendees,
                        bool dryRun, const std::stop_token& stop) {
  TranscriptStore& store = pipeline.store();
  Transcript transcript = store.load(id);
  transcript.participants = normalizedParticipants(attendees);
  if (dryRun) return transcript;
  transcript.updatedAt = pipeline.now();
  pipeline.appendProcessingNote("Attendees set: " + std::to_string(transcript.participants.size()), transcript);
  store.save(transcript);
  const Transcript saved = store.load(id);
  transcript = saved;
  Reexport reexport = exportToAll(pipeline, transcript, stop);
  transcript.exports.insert(transcript.exports.end(), reexport.records.begin(), reexport.records.end());
  pipeline.saveIfUnchanged(transcript, saved, changedDuringExport);
  if (!reexport.failures.empty()) throw TessarynError::destinationFailed(reexport.failures);
  return transcript;
}

TranscriptRenameReport renameTranscript(const RecordingPipeline& pipeline, const Uuid& id, std::string_view title,
                                        bool dryRun, const std::stop_token& stop) {
  TranscriptStore& store = pipeline.store();
  Transcript transcript = store.load(id);
  const std::string newTitle(trimmed(title));
  if (newTitle.empty()) throw TessarynError::configuration("A meeting title cannot be empty.");
  const std::vector<ExportRecord> previous = latestExportsByLocation(transcript.exports);
  TranscriptRenameReport report{id, transcript.title, transcript.title, locationsOf(previous), {}, {}, transcript};
  if (newTitle == transcript.title) return report;

  transcript.title = newTitle;
  transcript.updatedAt = pipeline.now();
  report.newTitle = newTitle;
  report.written.clear();
  if (dryRun) {
    report.removed = locationsOf(previous);
    report.transcript = std::move(transcript);
    return report;
  }
  store.save(transcript);
  const Transcript saved = store.load(id);
  transcript = saved;
  const Reexport reexport = exportToAll(pipeline, transcript, stop);
  report.written = locationsOf(reexport.records);

  for (const ExportRecord& old : previous) {
    if (wasRewritten(old.location, report.written)) continue;
    // Without a new note from its destination, the old one is the only note the meeting has there.
    if (reexport.failedDestinations.contains(old.destination)) continue;
    const bool removed = isInExportFolder(old.location, pipeline) && deleteOwnNote(old.location, id);
    (removed ? report.removed : report.keptUnverified).push_back(old.location);
  }
  std::erase_if(transcript.exports,
                [&](const ExportRecord& record) { return std::ranges::count(report.removed, record.location) > 0; });
  transcript.exports.insert(transcript.exports.end(), reexport.records.begin(), reexport.records.end());
  pipeline.saveIfUnchanged(transcript, saved, changedDuringExport);
  pipeline.report("Renamed \"" + report.oldTitle + "\" to \"" + newTitle + "\"");
  if (!reexport.failures.empty()) throw TessarynError::destinationFailed(reexport.failures);
  report.transcript = std::move(transcript);
  return report;
}

std::vector<AudioPurgeResult> purgeExpiredAudio(const RecordingPipeline& pipeline, std::optional<std::int64_t> days,
                                                const std::set<Uuid>& excluding, bool dryRun) {
  const std::optional<std::int64_t> limit = days ? days : pipeline.retention().keepAudioDays;
  if (!limit) return {};
  TranscriptStore& store = pipeline.store();
  const Date now = pipeline.now();
  std::vector<AudioPurgeResult> purged;
  for (const TranscriptSummary& row : store.list()) {
    if (isChat(row) || excluding.contains(row.id)) continue;
    Transcript transcript = store.load(row.id);
    const bool holdsAudio =
        std::ranges::any_of(transcript.tracks, [](const TrackInfo& track) { return track.fileName.has_value(); });
    if (!holdsAudio || !transcript.endedAt) continue;
    const double age = (now - transcript.startedAt) / RetentionPolicy::secondsPerDay;
    if (!(age >= static_cast<double>(*limit))) continue;
    purged.push_back(
        {row.id, transcript.title, static_cast<std::int64_t>(std::trunc(age)), store.sessionBytes(row.id)});
    if (dryRun) continue;
    store.removeSessionDirectory(row.id);
    for (TrackInfo& track : transcript.tracks) track.fileName.reset();
    pipeline.appendProcessingNote("Audio purged after " + std::to_string(*limit) + (*limit == 1 ? " day" : " days"),
                                  transcript);
    transcript.updatedAt = now;
    store.save(transcript);
  }
  return purged;
}

std::int64_t purgeExpiredVoiceFingerprints(const RecordingPipeline& pipeline, const std::set<Uuid>& excluding,
                                           bool dryRun) {
  auto* store = dynamic_cast<JSONFileStore*>(&pipeline.store());
  const Date cutoff = pipeline.now() - static_cast<double>(pipeline.retention().voiceFingerprintRetentionDays()) *
                                           RetentionPolicy::secondsPerDay;
  std::int64_t purged = 0;
  for (const TranscriptSummary& row : pipeline.store().list()) {
    if (isChat(row) || excluding.contains(row.id) || row.startedAt > cutoff || !store) continue;
    // The store takes the canonical write lock for each transcript itself.
    if (store->purgeVoiceData(row.id, cutoff, dryRun)) ++purged;
  }
  return purged;
}

Transcript processAndExport(RecordingPipeline& pipeline, const Uuid& id, const TranscriptionOptions& options,
                            const std::stop_token& stop) {
  pipeline.process(id, options, stop);
  pipeline.exportTranscript(id, stop);
  return pipeline.finishAfterExport(id);
}

}  // namespace tessaryn
