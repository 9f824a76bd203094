#include "tessaryn/library/recording/speaker_relabelling.hpp"

#include <exception>

#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/text/case_mapping.hpp"
#include "tessaryn/foundation/text/white_space.hpp"
#include "tessaryn/library/recording/retention_policy.hpp"
#include "tessaryn/library/speakers/fingerprints/passage_fingerprints.hpp"
#include "tessaryn/library/speakers/naming/speaker_renamer.hpp"
#include "tessaryn/library/speakers/profiles/speaker_matcher.hpp"
#include "tessaryn/library/speakers/profiles/speaker_profile_health.hpp"
#include "tessaryn/library/speakers/review/voice_snippet_review.hpp"
#include "tessaryn/library/store/json_file_store.hpp"

namespace tessaryn {
namespace {

bool allowedByRestriction(const std::optional<std::string>& restriction, const std::string& name) {
  return !restriction || equalsIgnoringCase(*restriction, name);
}

/// Passages whose fingerprint names a saved voice get that name; an anonymous group that loses a
/// passage this way holds more than one voice and is marked mixed.
std::int64_t relabelPassages(const RecordingPipeline& pipeline, Transcript& transcript, const Transcript& loaded,
                             const std::optional<std::string>& restriction) {
  const RecordingPipelineSettings& settings = pipeline.settings;
  if (!transcript.passageFingerprints || !transcript.passageFingerprints->isCurrent() ||
      !settings.speakerProfileStore) {
    return 0;
  }
  const std::vector<SpeakerProfile> eligible =
      SpeakerMatcher::eligibleProfiles(settings.speakerProfileStore->profiles(), transcript.participants);
  if (!SpeakerProfileHealth::findings(eligible).empty()) return 0;
  std::int64_t count = 0;
  for (const PassageFingerprint& passage : transcript.passageFingerprints->passages) {
    if (!matchesSegment(passage, passage.segmentIndex, transcript)) continue;
    Segment& segment = transcript.segments[static_cast<std::size_t>(passage.segmentIndex)];
    const bool relabelable = std::holds_alternative<speaker::Anonymous>(segment.speaker) ||
                             std::holds_alternative<speaker::Them>(segment.speaker);
    if (!relabelable) continue;
    const std::optional<std::string> name =
        recognizedName(passage, eligible, settings.speakerMatchThreshold, settings.speakerMatchMargin);
    if (!name || !allowedByRestriction(restriction, *name)) continue;
    if (const auto key = SpeakerRenamer::speakerKey(segment.speaker, loaded.speakerNames)) {
      if (transcript.speakerEmbeddings) transcript.speakerEmbeddings->erase(*key);
      if (transcript.confirmedSpeakers) transcript.confirmedSpeakers->erase(*key);
      if (!transcript.mixedSpeakerKeys) transcript.mixedSpeakerKeys.emplace();
      transcript.mixedSpeakerKeys->insert(*key);
    }
    segment.speaker = speaker::Named{*name};
    segment.sourceTrack = passage.track;
    if (transcript.voiceSnippets) {
      const auto snippet =
          std::ranges::find(*transcript.voiceSnippets, passage.segmentIndex, &VoiceSnippet::segmentIndex);
      if (snippet != transcript.voiceSnippets->end()) snippet->name = *name;
    }
    ++count;
  }
  return count;
}

/// Anonymous groups without fingerprints are named by their speaker embedding.
std::int64_t relabelGroups(const RecordingPipeline& pipeline, Transcript& transcript,
                           const std::optional<std::string>& restriction) {
  const RecordingPipelineSettings& settings = pipeline.settings;
  if (transcript.passageFingerprints || !transcript.speakerEmbeddings || !settings.speakerProfileStore) return 0;
  std::map<std::string, std::string> names = transcript.speakerNames.value_or(std::map<std::string, std::string>{});
  std::map<std::string, std::vector<float>> candidates;
  for (const auto& [key, vector] : *transcript.speakerEmbeddings) {
    const bool present = std::ranges::any_of(transcript.segments, [&](const Segment& segment) {
      const auto* anonymous = std::get_if<speaker::Anonymous>(&segment.speaker);
      return anonymous && anonymous->_0 == key;
    });
    const bool mixed = transcript.mixedSpeakerKeys && transcript.mixedSpeakerKeys->contains(key);
    if (present && !names.contains(key) && !mixed) candidates.emplace(key, vector);
  }
  if (candidates.empty()) return 0;
  std::vector<SpeakerProfile> unused;
  for (SpeakerProfile& profile : settings.speakerProfileStore->profiles()) {
    const bool taken =
        std::ranges::any_of(names, [&](const auto& entry) { return equalsIgnoringCase(entry.second, profile.name); });
    if (!taken) unused.push_back(std::move(profile));
  }
  const std::vector<SpeakerProfile> eligible = SpeakerMatcher::eligibleProfiles(unused, transcript.participants);
  if (eligible.empty()) return 0;
  std::int64_t count = 0;
  for (const auto& [key, match] :
       SpeakerMatcher::match(candidates, eligible, settings.speakerMatchThreshold, settings.speakerMatchMargin)) {
    if (!allowedByRestriction(restriction, match.name)) continue;
    const std::string_view name = trimmed(match.name);
    if (!name.empty()) {
      for (Segment& segment : transcript.segments) {
        const auto* anonymous = std::get_if<speaker::Anonymous>(&segment.speaker);
        if (anonymous && anonymous->_0 == key) segment.speaker = speaker::Named{std::string(name)};
      }
    }
    names[key] = match.name;
    ++count;
  }
  transcript.speakerNames = names.empty() ? std::nullopt : std::optional(std::move(names));
  return count;
}

/// The clips whose voice was named by this relabelling; their audio is no longer needed.
std::vector<VoiceSnippet> clipsNamedBy(const Transcript& loaded, const Transcript& saved) {
  std::vector<VoiceSnippet> named;
  if (!loaded.voiceSnippets || !saved.voiceSnippets) return named;
  for (const VoiceSnippet& before : *loaded.voiceSnippets) {
    const auto after = std::ranges::find(*saved.voiceSnippets, before.id, &VoiceSnippet::id);
    if (after != saved.voiceSnippets->end() && after->name) named.push_back(before);
  }
  return named;
}

void saveRelabelling(const RecordingPipeline& pipeline, Transcript& transcript, const Transcript& loaded) {
  transcript.updatedAt = pipeline.now();
  auto* store = dynamic_cast<JSONFileStore*>(&pipeline.store());
  if (!store) {
    pipeline.store().save(transcript);
    return;
  }
  pipeline.saveIfUnchanged(transcript, loaded, "The recording changed during voice matching. Try again.");
  VoiceSnippetReview(*store).deleteClipFiles(clipsNamedBy(loaded, transcript), transcript.id);
}

bool exportQuietly(RecordingPipeline& pipeline, const Uuid& id, const std::stop_token& stop) {
  try {
    pipeline.exportTranscript(id, stop);
    return true;
  } catch (const Cancelled&) {
    throw;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

std::string SpeakerRelabelReport::summary() const {
  if (hasNoVoiceData) return title + ": no voice data, needs audio";
  if (relabeledCount == 0) return title + ": no change";
  return title + ": " + std::to_string(relabeledCount) + " speaker label" + (relabeledCount == 1 ? "" : "s") +
         " updated";
}

SpeakerRelabelReport relabelSpeakers(const RecordingPipeline& pipeline, const Uuid& id, bool dryRun,
                                     const std::optional<std::string>& name) {
  const Transcript loaded = pipeline.store().load(id);
  const Date now = pipeline.now();
  SpeakerRelabelReport report{id, loaded.title, true, 0, loaded};
  const double window =
      static_cast<double>(pipeline.retention().voiceFingerprintRetentionDays()) * RetentionPolicy::secondsPerDay;
  if (!(window > now - loaded.startedAt)) return report;
  const bool holdsEmbeddings = loaded.speakerEmbeddings && !loaded.speakerEmbeddings->empty();
  if (!holdsEmbeddings && !loaded.passageFingerprints) return report;

  report.hasNoVoiceData = false;
  Transcript transcript = loaded;
  report.relabeledCount = relabelPassages(pipeline, transcript, loaded, name);
  report.relabeledCount += relabelGroups(pipeline, transcript, name);
  if (report.relabeledCount == 0) return report;

  const std::string note = "Relabel: " + std::to_string(report.relabeledCount) + " speaker" +
                           (report.relabeledCount == 1 ? "" : "s") + " matched to known profiles";
  pipeline.appendProcessingNote(note, transcript);
  pipeline.report(note);
  if (!dryRun) saveRelabelling(pipeline, transcript, loaded);
  report.transcript = std::move(transcript);
  return report;
}

std::vector<SpeakerRelabelReport> relabelAllSpeakers(RecordingPipeline& pipeline, bool dryRun,
                                                     const std::stop_token& stop) {
  std::vector<SpeakerRelabelReport> reports;
  for (const TranscriptSummary& row : pipeline.store().list()) {
    reports.push_back(relabelSpeakers(pipeline, row.id, dryRun));
    if (dryRun || reports.back().relabeledCount == 0) continue;
    // The relabelling is saved; a note that fails now follows at the next export.
    exportQuietly(pipeline, row.id, stop);
  }
  return reports;
}

std::pair<std::int64_t, std::int64_t> relabelMeetings(RecordingPipeline& pipeline,
                                                      const std::optional<std::string>& name,
                                                      SpeakerSampleExtractor& extractor,
                                                      const std::set<Uuid>& excluding, const std::stop_token& stop) {
  std::int64_t updated = 0;
  std::int64_t failed = 0;
  auto* store = dynamic_cast<JSONFileStore*>(&pipeline.store());
  const RecordingPipelineSettings& settings = pipeline.settings;
  for (const TranscriptSummary& row : pipeline.store().list()) {
    if (row.isAgentChat() || excluding.contains(row.id)) continue;
    throwIfCancelled(stop);
    try {
      if (!pipeline.store().load(row.id).endedAt) continue;
      std::int64_t clips = 0;
      if (store && settings.speakerProfileStore) {
        clips = VoiceSnippetReview(*store).matchKnownVoices(
            row.id, name, *settings.speakerProfileStore, extractor, settings.speakerMatchThreshold,
            settings.speakerMatchMargin, pipeline.retention().voiceFingerprintRetentionDays(), pipeline.now(), stop);
      }
      const SpeakerRelabelReport report = relabelSpeakers(pipeline, row.id, false, name);
      if (clips + report.relabeledCount == 0) continue;
      ++updated;
      pipeline.exportTranscript(row.id, stop);
    } catch (...) {
      if (isCancellation(std::current_exception()) || stop.stop_requested()) throw Cancelled();
      ++failed;
    }
  }
  return {updated, failed};
}

}  // namespace tessaryn
