// Belongs to processing_run.hpp: the speaker stage (voices of each track, numbering, saved voices, text echo).

#include <fmt/format.h>
#include <chrono>
#include <cmath>
#include <exception>
#include <set>

#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/describe.hpp"
#include "tessaryn/foundation/core/merge_sort.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/text/white_space.hpp"
#include "tessaryn/library/recording/processing_run.hpp"
#include "tessaryn/library/recording/speaker_labelling.hpp"
#include "tessaryn/library/speakers/diarization/speaker_labeler.hpp"
#include "tessaryn/library/speakers/profiles/speaker_matcher.hpp"
#include "tessaryn/library/store/transcript_assembler.hpp"

namespace tessaryn {
namespace {

constexpr std::string_view speakersCheckpointKey = "speakers";
/// Passages of one speaker closer than this are merged into one.
constexpr double mergeGapSeconds = 1.0;
/// Merged passages stay short when review clips are cut from them, which need a single voice.
constexpr double mergedSecondsWithClips = 8.0;
constexpr double mergedSecondsWithoutClips = 30.0;

std::string plural(std::size_t count, std::string_view noun) {
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// The unit vector of an embedding; nothing for an empty, non-finite or zero one.
std::optional<std::vector<float>> unitVector(const std::vector<float>& vector) {
  if (vector.empty()) return std::nullopt;
  double sum = 0;
  for (const float element : vector) {
    if (!std::isfinite(element)) return std::nullopt;
    sum += static_cast<double>(element) * static_cast<double>(element);
  }
  const double norm = std::sqrt(sum);
  if (!(norm > 0) || !std::isfinite(norm)) return std::nullopt;
  std::vector<float> unit;
  unit.reserve(vector.size());
  for (const float element : vector) unit.push_back(static_cast<float>(static_cast<double>(element) * (1.0 / norm)));
  return unit;
}

/// How one track is to be separated.
struct TrackRequest {
  const TrackTranscription* track = nullptr;
  std::optional<std::int64_t> speakerCount;
  bool mustSucceed = false;  ///< Reprocessing: a skipped separation would keep the old speakers.
  bool expectsSingleSpeaker = false;
  bool withoutCount = false;  ///< The diarizer decides the count as it is configured.
};

struct Diarization {
  DiarizationOutcome outcome;
  std::string note;
};

Diarization skipped(std::string note) { return Diarization{DiarizationOutcome::empty(), std::move(note)}; }

Diarization diarizeTrack(ProcessingRun& run, const TrackRequest& request) {
  const RecordingPipelineSettings& settings = run.pipeline.settings;
  const TrackTranscription& track = *request.track;
  const std::string name(trackDisplayName(track.kind));
  if (!settings.speakerDiarizer) return skipped("Diarization: skipped (off)");
  if (track.segments.empty()) return skipped("Diarization: skipped (no segments)");
  if (!(track.duration >= RecordingPipeline::minimumDiarizationSeconds)) {
    if (request.mustSucceed) {
      throw TessarynError::configuration("The " + name +
                                         " track needs at least 10 seconds for speaker separation. The previous "
                                         "transcript was kept.");
    }
    run.report("Skipping diarization: the " + name + " track is under 10 s");
    return skipped("Diarization skipped: the " + name + " track is under 10 s");
  }
  run.report("Finding speakers in the " + name + " track");
  DiarizationOutcome outcome;
  try {
    outcome = request.withoutCount
                  ? settings.speakerDiarizer->diarize(track.file, settings.progress, run.stop)
                  : settings.speakerDiarizer->diarize(track.file, request.speakerCount, settings.progress, run.stop);
  } catch (const Cancelled&) {
    throw;
  } catch (const std::exception& error) {
    run.checkCancelled();
    if (request.mustSucceed) throw;
    const std::string text = "Diarization skipped: " + describe(error);
    run.report(text);
    return skipped(text);
  }
  std::set<std::string> speakers;
  for (const SpeakerTurn& turn : outcome.turns) speakers.insert(turn.speaker);
  run.report("Diarization found " + plural(speakers.size(), "speaker") + " in " + std::to_string(outcome.turns.size()) +
             " turns");
  if (speakers.size() == 1 && track.kind == TrackKind::systemAudio && !request.expectsSingleSpeaker) {
    const std::string note = "Diarization found one speaker; keeping Them";
    run.report(note);
    return Diarization{std::move(outcome), note};
  }
  std::string note = "Diarization: " + plural(speakers.size(), "speaker") + ", " +
                     std::to_string(outcome.turns.size()) + " turns, threshold " +
                     fmt::format("{}", settings.diarizationThreshold) + ", " +
                     std::to_string(static_cast<std::int64_t>(track.duration)) + " s of audio";
  return Diarization{std::move(outcome), std::move(note)};
}

/// The labels of one run: anonymous voices are numbered from 1 across every track, and a voice the
/// diarizer named keeps one label on every track.
class SpeakerSeparation {
 public:
  SpeakerSeparation(ProcessingRun& run, std::vector<SpeakerProfile> eligible, bool split)
      : run_(run), eligible_(std::move(eligible)), split_(split) {}

  void addUnseparatedMicrophone(const TrackTranscription& microphone) {
    const auto segments = TranscriptAssembler::segments(microphone.segments, speaker::Me{}, microphone.offset);
    labelling_.segments.insert(labelling_.segments.end(), segments.begin(), segments.end());
  }

  void separate(const TrackRequest& request) {
    const TrackTranscription& track = *request.track;
    Diarization diarization = diarizeTrack(run_, request);
    refine(track, diarization.outcome);
    notes_.push_back(std::string(trackDisplayName(track.kind)) + ": " + diarization.note);
    const DiarizationOutcome& outcome = diarization.outcome;

    const Speaker fallback = defaultSpeaker(track, request, outcome);
    SpeakerLabeler::Labelling local = SpeakerLabeler::label(track.segments, outcome.turns, fallback, track.offset);
    if (std::holds_alternative<speaker::Anonymous>(fallback) && local.labels.empty()) ++counter_;
    const std::map<std::string, std::string> labels = numberLabels(local.labels, outcome);
    relabel(local.segments, labels, track.kind);
    keepEmbeddings(local.labels, labels, outcome);
  }

  SpeakerLabelling finish() {
    if (!notes_.empty()) {
      std::string joined;
      for (const std::string& note : notes_) joined += (joined.empty() ? "" : "; ") + note;
      labelling_.note = std::move(joined);
    }
    return std::move(labelling_);
  }

 private:
  void refine(const TrackTranscription& track, DiarizationOutcome& outcome) {
    SpeakerRefiner* refiner = run_.pipeline.settings.speakerRefiner.get();
    if (!refiner || eligible_.empty() || outcome.turns.empty()) return;
    const RecordingPipelineSettings& settings = run_.pipeline.settings;
    const auto started = std::chrono::steady_clock::now();
    outcome = refiner->refine(track.file, outcome, eligible_, settings.speakerMatchThreshold,
                              settings.speakerMatchMargin, settings.progress, run_.stop);
    notes_.push_back(fmt::format("Voice refinement {}: {:.2f} s", trackDisplayName(track.kind), secondsSince(started)));
  }

  Speaker defaultSpeaker(const TrackTranscription& track, const TrackRequest& request,
                         const DiarizationOutcome& outcome) const {
    if (split_ || request.speakerCount == 1 || !outcome.speakerNames.empty()) {
      return speaker::Anonymous{std::to_string(counter_)};
    }
    if (track.kind == TrackKind::microphone) return speaker::Me{};
    return speaker::Them{};
  }

  /// The run's label of every local label, in the order of the local labels.
  std::map<std::string, std::string> numberLabels(const std::map<std::string, std::string>& local,
                                                  const DiarizationOutcome& outcome) {
    std::vector<std::pair<std::string, std::string>> pairs(local.begin(), local.end());
    std::ranges::sort(pairs, {}, [](const auto& pair) { return pair.second; });
    mergeSort(pairs,
              [](const auto& a, const auto& b) { return SpeakerMatcher::speakerIDPrecedes(a.second, b.second); });
    std::map<std::string, std::string> labels;
    for (const auto& [key, localLabel] : pairs) {
      const auto name = outcome.speakerNames.find(key);
      if (name == outcome.speakerNames.end()) {
        labels[localLabel] = nextLabel();
        continue;
      }
      auto known = keyLabels_.find(key);
      if (known == keyLabels_.end()) known = keyLabels_.emplace(key, nextLabel()).first;
      labelling_.names[known->second] = name->second;
      labels[localLabel] = known->second;
    }
    return labels;
  }

  std::string nextLabel() { return std::to_string(counter_++); }

  void relabel(std::vector<Segment>& segments, const std::map<std::string, std::string>& labels, TrackKind kind) {
    for (Segment& segment : segments) {
      if (const auto* anonymous = std::get_if<speaker::Anonymous>(&segment.speaker)) {
        const auto label = labels.find(anonymous->_0);
        if (label != labels.end()) {
          const auto name = labelling_.names.find(label->second);
          segment.speaker = name != labelling_.names.end() ? Speaker(speaker::Named{name->second})
                                                           : Speaker(speaker::Anonymous{label->second});
        }
      }
      if (marksSourceTrack(kind)) segment.sourceTrack = kind;
    }
    labelling_.segments.insert(labelling_.segments.end(), segments.begin(), segments.end());
  }

  /// Whether the track's passages must name their track: without it a separated microphone voice
  /// would be looked for on the system-audio track, where `trackInfo` puts everyone but `me`.
  bool marksSourceTrack(TrackKind kind) const {
    if (split_ || run_.pipeline.settings.speakerRefiner) return true;
    return kind == TrackKind::microphone && std::ranges::any_of(run_.working.tracks, [](const TrackInfo& track) {
             return track.kind == TrackKind::systemAudio;
           });
  }

  void keepEmbeddings(const std::map<std::string, std::string>& local, const std::map<std::string, std::string>& labels,
                      const DiarizationOutcome& outcome) {
    for (const auto& [key, localLabel] : local) {
      const auto label = labels.find(localLabel);
      const auto vector = outcome.embeddings.find(key);
      if (label == labels.end() || vector == outcome.embeddings.end()) continue;
      if (auto unit = unitVector(vector->second)) labelling_.embeddings[label->second] = std::move(*unit);
    }
  }

  ProcessingRun& run_;
  const std::vector<SpeakerProfile> eligible_;
  const bool split_;
  SpeakerLabelling labelling_;
  std::int64_t counter_ = 1;
  std::map<std::string, std::string> keyLabels_;
  std::vector<std::string> notes_;
};

std::vector<SpeakerProfile> profilesForRefinement(const ProcessingRun& run) {
  const RecordingPipelineSettings& settings = run.pipeline.settings;
  if (!settings.speakerRefiner || !settings.speakerProfileStore) return {};
  return SpeakerMatcher::eligibleProfiles(settings.speakerProfileStore->profiles(), run.working.participants);
}

SpeakerLabelling separateSpeakers(ProcessingRun& run) {
  const bool split = run.attribution.splitMicrophone && run.microphone && run.systemAudio;
  SpeakerSeparation separation(run, profilesForRefinement(run), split);
  if (run.microphone && run.systemAudio && !split) separation.addUnseparatedMicrophone(*run.microphone);

  const RecordingPipelineSettings& settings = run.pipeline.settings;
  const TrackTranscription* primary = run.systemAudio ? &*run.systemAudio : run.microphone ? &*run.microphone : nullptr;
  std::vector<const TrackTranscription*> tracks;
  if (run.systemAudio) tracks.push_back(&*run.systemAudio);
  if (run.microphone && (!run.systemAudio || split)) tracks.push_back(&*run.microphone);
  for (const TrackTranscription* track : tracks) {
    TrackRequest request;
    request.track = track;
    request.speakerCount = run.attribution.speakerCount(track->kind);
    if (track == primary && settings.diarizationSpeakerCountOverride) {
      request.speakerCount = settings.diarizationSpeakerCountOverride;
    }
    request.mustSucceed = run.reprocessing;
    request.expectsSingleSpeaker = split || request.speakerCount == 1;
    request.withoutCount = settings.useConfiguredDiarizerCounts && track == primary;
    separation.separate(request);
  }
  return separation.finish();
}

std::string speakerLogLine(const std::string& label, const Transcript& transcript,
                           const std::map<std::string, SpeakerMatch>& matches) {
  if (const auto match = matches.find(label); match != matches.end()) {
    return fmt::format("{} -> {} ({:.2f})", label, match->second.name, match->second.similarity);
  }
  if (transcript.speakerNames) {
    if (const auto name = transcript.speakerNames->find(label); name != transcript.speakerNames->end()) {
      return label + " -> " + name->second + " (refined)";
    }
  }
  return label + " -> unknown";
}

// The saved voices that may still name a speaker: eligible for the meeting's participants, under a
// name that no speaker of the transcript has yet.
std::vector<SpeakerProfile> unclaimedProfiles(const std::vector<SpeakerProfile>& profiles, const Transcript& transcript,
                                              const std::map<std::string, std::string>& names) {
  std::vector<SpeakerProfile> candidates;
  for (SpeakerProfile& profile : SpeakerMatcher::eligibleProfiles(profiles, transcript.participants)) {
    const bool nameTaken = std::ranges::any_of(names, [&](const auto& entry) { return entry.second == profile.name; });
    if (!nameTaken) candidates.push_back(std::move(profile));
  }
  return candidates;
}

using Embeddings = std::map<std::string, std::vector<float>>;

Embeddings unnamedEmbeddings(const Embeddings& embeddings, const std::map<std::string, std::string>& names) {
  Embeddings unnamed;
  for (const auto& [label, vector] : embeddings) {
    if (!names.contains(label)) unnamed.emplace(label, vector);
  }
  return unnamed;
}

// Gives each matched label its saved name, on its passages as well unless the name is blank.
void nameMatchedSpeakers(Transcript& transcript, std::map<std::string, std::string> names,
                         const std::map<std::string, SpeakerMatch>& matches) {
  for (const auto& [label, match] : matches) {
    const std::string_view name = trimmed(match.name);
    if (!name.empty()) {
      for (Segment& segment : transcript.segments) {
        const auto* anonymous = std::get_if<speaker::Anonymous>(&segment.speaker);
        if (anonymous && anonymous->_0 == label) segment.speaker = speaker::Named{std::string(name)};
      }
    }
    names[label] = match.name;
  }
  transcript.speakerNames = names.empty() ? std::nullopt : std::optional(std::move(names));
}

// "Speakers: " and one line per voice of the transcript, in speaker order.
std::string speakerLog(const Embeddings& embeddings, const Transcript& transcript,
                       const std::map<std::string, SpeakerMatch>& matches) {
  std::vector<std::string> labels;
  labels.reserve(embeddings.size());
  for (const auto& entry : embeddings) labels.push_back(entry.first);
  std::string text = "Speakers: ";
  bool first = true;
  for (const std::string& label : SpeakerMatcher::orderedSpeakerIDs(std::move(labels))) {
    text += (first ? "" : ", ") + speakerLogLine(label, transcript, matches);
    first = false;
  }
  return text;
}

/// Names the voices that no diarizer or refiner named after the saved voice they match. Profiles
/// are only read. Returns the speaker log, or nothing when there was nothing to match.
std::optional<std::string> matchSavedVoices(ProcessingRun& run) {
  const RecordingPipelineSettings& settings = run.pipeline.settings;
  Transcript& transcript = run.working;
  if (!settings.speakerProfileStore || !transcript.speakerEmbeddings || transcript.speakerEmbeddings->empty()) {
    return std::nullopt;
  }
  std::vector<SpeakerProfile> profiles;
  try {
    profiles = settings.speakerProfileStore->profiles();
  } catch (const std::exception& error) {  // Speakers stay unnamed; the recording is still processed.
    std::string text = "Speakers: profiles unreadable (" + describe(error) + ")";
    run.report(text);
    return text;
  }
  if (profiles.empty()) return std::nullopt;

  const Embeddings& embeddings = *transcript.speakerEmbeddings;
  const std::map<std::string, std::string> names =
      transcript.speakerNames.value_or(std::map<std::string, std::string>{});
  const auto matches =
      SpeakerMatcher::match(unnamedEmbeddings(embeddings, names), unclaimedProfiles(profiles, transcript, names),
                            settings.speakerMatchThreshold, settings.speakerMatchMargin);
  nameMatchedSpeakers(transcript, names, matches);
  std::string text = speakerLog(embeddings, transcript, matches);
  run.report(text);
  return text;
}

void applyLabelling(ProcessingRun& run, SpeakerLabelling labelling) {
  if (run.reprocessing && !run.working.segments.empty() && labelling.segments.empty()) {
    throw TessarynError::engineFailed("Speaker correction produced no speech. The previous transcript was kept.");
  }
  const double longest =
      run.pipeline.settings.voiceSnippetExtractor ? mergedSecondsWithClips : mergedSecondsWithoutClips;
  Transcript& transcript = run.working;
  transcript.segments = TranscriptAssembler::merge(std::move(labelling.segments), mergeGapSeconds, longest);
  if (labelling.note) run.note(*labelling.note);
  transcript.speakerEmbeddings =
      labelling.embeddings.empty() ? std::nullopt : std::optional(std::move(labelling.embeddings));
  transcript.speakerNames = labelling.names.empty() ? std::nullopt : std::optional(std::move(labelling.names));
  transcript.confirmedSpeakers.reset();
  transcript.mixedSpeakerKeys.reset();
  if (const auto log = matchSavedVoices(run)) run.note(*log);
}

void suppressEcho(ProcessingRun& run) {
  const auto& suppressor = run.pipeline.settings.echoSuppressor;
  if (!suppressor || run.attribution.splitMicrophone) return;
  EchoSuppressionResult result = suppressor->suppress(run.working.segments);
  run.working.segments = std::move(result.kept);
  const std::string text = "Echo suppression: dropped " + std::to_string(result.droppedByOverlap) +
                           " by time overlap, " + std::to_string(result.droppedShort) + " short fragments, " +
                           std::to_string(result.droppedByText()) + " by matching text, trimmed " +
                           std::to_string(result.trimmed);
  run.report(text);
  run.note(text);
}

}  // namespace

void attributeSpeakers(ProcessingRun& run) {
  std::optional<SpeakerLabelling> restored;
  if (run.checkpoints) restored = run.checkpoints->load<SpeakerLabelling>(speakersCheckpointKey);
  if (restored) {
    run.report("Restored speaker separation");
    applyLabelling(run, std::move(*restored));
  } else {
    SpeakerLabelling computed = separateSpeakers(run);
    if (run.checkpoints) run.checkpoints->save(computed, speakersCheckpointKey);
    applyLabelling(run, std::move(computed));
  }
  suppressEcho(run);
}

}  // namespace tessaryn
