#include "tessaryn/library/recording/speaker_edits.hpp"

#include <algorithm>
#include <set>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/text/white_space.hpp"
#include "tessaryn/library/speakers/naming/speaker_renamer.hpp"
#include "tessaryn/library/speakers/naming/transcript_speakers.hpp"

namespace tessaryn {
namespace {

constexpr std::string_view changedMeanwhile =
    "The transcript changed while it was being edited. Its latest content was kept. Try the edit again.";
constexpr std::string_view mixedGroup = "This group contains multiple people. Correct individual passages instead.";

/// The end every edit shares: its note, progress for the speaker edits, and the write unless dry.
void finishEdit(const RecordingPipeline& pipeline, Transcript& transcript, const Transcript& loaded,
                const std::string& note, bool reports, bool dryRun) {
  pipeline.appendProcessingNote(note, transcript);
  if (reports) pipeline.report(note);
  if (dryRun) return;
  transcript.updatedAt = pipeline.now();
  pipeline.saveIfUnchanged(transcript, loaded, changedMeanwhile);
}

void refuseMixed(const Transcript& transcript, const SpeakerKeySet& keys) {
  if (!transcript.mixedSpeakerKeys) return;
  for (const std::string& key : keys) {
    if (transcript.mixedSpeakerKeys->contains(key)) throw TessarynError::configuration(std::string(mixedGroup));
  }
}

std::string displayLabels(const std::vector<Segment>& segments) {
  std::string labels;
  for (const SpeakerSummary& summary : SpeakerRenamer::summaries(segments, 2)) {
    labels += (labels.empty() ? "" : ", ") + summary.label;
  }
  return labels;
}

/// The key whose saved name is `name` without regard to letter case: the speakers' own rule.
std::optional<std::string> savedNameKey(const Transcript& transcript, const std::string& name) {
  return SpeakerRenamer::speakerKey(speaker::Named{name}, transcript.speakerNames);
}

std::string confirmKeyOf(const Transcript& transcript, const std::string& typed) {
  const std::optional<Speaker> speaker = SpeakerRenamer::resolveSpeaker(typed, transcript.segments);
  const std::string refusal = "No named speaker matches '" + typed + "'.";
  if (speaker) {
    if (const auto* anonymous = std::get_if<speaker::Anonymous>(&*speaker)) return anonymous->_0;
    if (const auto* named = std::get_if<speaker::Named>(&*speaker)) {
      if (auto key = savedNameKey(transcript, named->_0)) return *key;
    }
  }
  throw TessarynError::configuration(refusal);
}

SpeakerKeySet groupKeysOfName(const Transcript& transcript, const std::string& name) {
  SpeakerKeySet keys;
  for (const auto& [key, saved] : transcript.speakerNames.value_or(std::map<std::string, std::string>{})) {
    if (saved == name) keys.insert(key);
  }
  if (keys.empty()) keys.insert("named:" + name);
  return keys;
}

}  // namespace

EchoFixReport fixEcho(const RecordingPipeline& pipeline, const Uuid& id, std::optional<double> overlapThreshold,
                      bool dryRun) {
  if (!pipeline.settings.echoSuppressor) {
    throw TessarynError::configuration("Echo suppression is off (capture.echoSuppression false); nothing to reapply.");
  }
  const Transcript loaded = pipeline.store().load(id);
  Transcript transcript = loaded;
  EchoSuppressor suppressor = *pipeline.settings.echoSuppressor;
  if (overlapThreshold) suppressor.overlapThreshold = *overlapThreshold;
  EchoFixReport report{
      static_cast<std::int64_t>(transcript.segments.size()), {}, suppressor.suppress(transcript.segments)};
  transcript.segments = report.result.kept;
  const EchoSuppressionResult& result = report.result;
  const std::string note = "fix-echo: " + std::to_string(report.before) + " to " + std::to_string(report.after()) +
                           " segments (dropped " + std::to_string(result.droppedByOverlap) + " by time overlap, " +
                           std::to_string(result.droppedShort) + " short fragments, " +
                           std::to_string(result.droppedByText()) + " by matching text, trimmed " +
                           std::to_string(result.trimmed) + ")";
  finishEdit(pipeline, transcript, loaded, note, false, dryRun);
  report.transcript = std::move(transcript);
  return report;
}

SpeakerRenameReport renameSpeaker(const RecordingPipeline& pipeline, const Uuid& id, std::string_view typed,
                                  std::string_view name, bool dryRun) {
  const std::string newName(trimmed(name));
  if (newName.empty()) throw TessarynError::configuration("A speaker name cannot be blank.");
  const Transcript loaded = pipeline.store().load(id);
  Transcript transcript = loaded;
  const std::optional<Speaker> speaker = SpeakerRenamer::resolveSpeaker(typed, transcript.segments);
  if (!speaker) {
    const std::string labels = displayLabels(transcript.segments);
    if (labels.empty()) throw TessarynError::configuration("This transcript has no speakers to rename.");
    throw TessarynError::configuration("No speaker matches '" + std::string(typed) +
                                       "'. This transcript has: " + labels + ".");
  }
  if (std::holds_alternative<speaker::Me>(*speaker)) {
    throw TessarynError::configuration(
        "Me is your own microphone track. Set your name with `config set userName <name>` instead.");
  }
  refuseMixed(transcript, speakerKeys(transcript, *speaker));

  const std::optional<std::string> key = SpeakerRenamer::speakerKey(*speaker, transcript.speakerNames);
  SpeakerRenamer::Renaming renaming = SpeakerRenamer::renameSpeaker(transcript.segments, *speaker, newName);
  transcript.segments = std::move(renaming.passages);
  if (key) {
    // Naming a group is also confirming it.
    if (!transcript.speakerNames) transcript.speakerNames.emplace();
    (*transcript.speakerNames)[*key] = newName;
    if (!transcript.confirmedSpeakers) transcript.confirmedSpeakers.emplace();
    transcript.confirmedSpeakers->insert(*key);
  }
  const std::string note = "Rename: " + displayName(*speaker) + " -> " + newName + ", " +
                           std::to_string(renaming.changed) + " segments, transcript only";
  finishEdit(pipeline, transcript, loaded, note, true, dryRun);
  return SpeakerRenameReport{*speaker, newName, renaming.changed, false, std::nullopt, std::move(transcript)};
}

SpeakerConfirmReport confirmSpeakers(const RecordingPipeline& pipeline, const Uuid& id,
                                     const std::vector<std::string>& names, bool dryRun) {
  const Transcript loaded = pipeline.store().load(id);
  Transcript transcript = loaded;
  if (!transcript.speakerNames || transcript.speakerNames->empty()) {
    throw TessarynError::configuration("This transcript has no automatically named speakers to confirm.");
  }
  SpeakerKeySet confirmed = transcript.confirmedSpeakers.value_or(SpeakerKeySet{});

  std::set<std::string> keys;  // Plain text order, as the entries are reported.
  if (!names.empty()) {
    for (const std::string& typed : names) keys.insert(confirmKeyOf(transcript, typed));
  } else {
    for (const SpeakerSummary& summary :
         SpeakerRenamer::unconfirmedNamedSpeakers(transcript.segments, transcript.speakerNames, confirmed)) {
      if (auto key = savedNameKey(transcript, summary.key)) keys.insert(*key);
    }
    if (keys.empty())
      throw TessarynError::configuration("Every named speaker on this transcript is already confirmed.");
  }

  SpeakerConfirmReport report;
  for (const std::string& key : keys) {
    const auto saved = transcript.speakerNames->find(key);
    if (saved == transcript.speakerNames->end()) continue;
    refuseMixed(transcript, groupKeysOfName(transcript, saved->second));
    confirmed.insert(key);
    report.confirmed.push_back(SpeakerConfirmed{speaker::Named{saved->second}, saved->second, false});
  }
  transcript.confirmedSpeakers = std::move(confirmed);
  std::string note = "Confirm: ";
  for (std::size_t index = 0; index < report.confirmed.size(); ++index) {
    note += (index ? ", " : "") + report.confirmed[index].name + " (transcript only)";
  }
  finishEdit(pipeline, transcript, loaded, note, true, dryRun);
  report.transcript = std::move(transcript);
  return report;
}

}  // namespace tessaryn
