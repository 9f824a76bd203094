// Belongs to recording_pipeline.hpp: the face of the edits and purges, written out in files of their own.

#include "tessaryn/library/recording/recording_pipeline.hpp"
#include "tessaryn/library/recording/speaker_edits.hpp"
#include "tessaryn/library/recording/speaker_relabelling.hpp"
#include "tessaryn/library/recording/transcript_edits.hpp"

namespace tessaryn {

EchoFixReport RecordingPipeline::fixEcho(const Uuid& id, std::optional<double> overlapThreshold, bool dryRun) const {
  return tessaryn::fixEcho(*this, id, overlapThreshold, dryRun);
}

SpeakerRenameReport RecordingPipeline::renameSpeaker(const Uuid& id, std::string_view typed, std::string_view name,
                                                     bool dryRun) const {
  return tessaryn::renameSpeaker(*this, id, typed, name, dryRun);
}

SpeakerConfirmReport RecordingPipeline::confirmSpeakers(const Uuid& id, const std::vector<std::string>& names,
                                                        bool dryRun) const {
  return tessaryn::confirmSpeakers(*this, id, names, dryRun);
}

SpeakerRelabelReport RecordingPipeline::relabelSpeakers(const Uuid& id, bool dryRun,
                                                        const std::optional<std::string>& name) const {
  return tessaryn::relabelSpeakers(*this, id, dryRun, name);
}

Transcript RecordingPipeline::setAttendees(const Uuid& id, const std::vector<Participant>& attendees, bool dryRun,
                                           const std::stop_token& stop) const {
  return tessaryn::setAttendees(*this, id, attendees, dryRun, stop);
}

TranscriptRenameReport RecordingPipeline::renameTranscript(const Uuid& id, std::string_view title, bool dryRun,
                                                           const std::stop_token& stop) const {
  return tessaryn::renameTranscript(*this, id, title, dryRun, stop);
}

std::vector<AudioPurgeResult> RecordingPipeline::purgeExpiredAudio(std::optional<std::int64_t> days,
                                                                   const std::set<Uuid>& excluding, bool dryRun) const {
  return tessaryn::purgeExpiredAudio(*this, days, excluding, dryRun);
}

std::int64_t RecordingPipeline::purgeExpiredVoiceFingerprints(const std::set<Uuid>& excluding, bool dryRun) const {
  return tessaryn::purgeExpiredVoiceFingerprints(*this, excluding, dryRun);
}

Transcript RecordingPipeline::processAndExport(const Uuid& id, const TranscriptionOptions& options,
                                               const std::stop_token& stop) {
  return tessaryn::processAndExport(*this, id, options, stop);
}

}  // namespace tessaryn
