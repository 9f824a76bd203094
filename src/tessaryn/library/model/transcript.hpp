#pragma once

#include <boost/describe.hpp>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/library/model/agent_transcript_provenance.hpp"
#include "tessaryn/library/model/capture_device.hpp"
#include "tessaryn/library/model/export_record.hpp"
#include "tessaryn/library/model/participant.hpp"
#include "tessaryn/library/model/passage_fingerprint.hpp"
#include "tessaryn/library/model/segment.hpp"
#include "tessaryn/library/model/speaker_attribution_options.hpp"
#include "tessaryn/library/model/speaker_key_set.hpp"
#include "tessaryn/library/model/track_info.hpp"
#include "tessaryn/library/model/voice_snippet.hpp"

namespace tessaryn {

/// One recorded meeting or one imported chat. It is stored as one JSON document named by `id`, and
/// its session folder (the recorded audio) has the same name. Equality compares every field; a
/// passage whose confidence is NaN makes a transcript unequal to itself.
struct Transcript {
  Uuid id;
  std::string title;
  Date startedAt;
  std::optional<Date> endedAt;  ///< Absent while a recording is unfinished.
  CaptureDevice device = CaptureDevice::mac;
  std::vector<Participant> participants;
  std::vector<Segment> segments;      ///< In transcript order.
  std::vector<TrackInfo> tracks;      ///< Empty for chats.
  std::optional<std::string> engine;  ///< The name of the engine that transcribed it.
  std::vector<ExportRecord> exports;
  Date createdAt;
  Date updatedAt;
  /// Where a transcript not recorded here came from; agent chats carry "agent-" and the provider.
  std::optional<std::string> source;
  std::optional<AgentTranscriptProvenance> agentProvenance;
  std::optional<std::vector<std::string>> processingNotes;  ///< One line each, appended by processing.
  /// The voice embedding of each diarized speaker, by speaker key.
  std::optional<std::map<std::string, std::vector<float>>> speakerEmbeddings;
  std::optional<std::map<std::string, std::string>> speakerNames;  ///< Display name by speaker key.
  std::optional<SpeakerKeySet> confirmedSpeakers;                  ///< Keys whose attribution the user confirmed.
  std::optional<SpeakerKeySet> mixedSpeakerKeys;                   ///< Keys whose voice evidence is mixed.
  std::optional<SpeakerAttributionOptions> speakerAttribution;
  std::optional<bool> speakerReprocessingRequested;
  std::optional<std::vector<VoiceSnippet>> voiceSnippets;
  std::optional<PassageFingerprintCollection> passageFingerprints;

  /// Whether the processing queue must run the processing stage: some track still has its audio,
  /// or the user asked for the speakers again, or there are no passages yet. A transcript whose
  /// audio is gone but which has passages goes straight to export.
  bool needsProcessing() const;

  bool operator==(const Transcript&) const = default;
};
BOOST_DESCRIBE_STRUCT(Transcript, (),
                      (id, title, startedAt, endedAt, device, participants, segments, tracks, engine, exports,
                       createdAt, updatedAt, source, agentProvenance, processingNotes, speakerEmbeddings, speakerNames,
                       confirmedSpeakers, mixedSpeakerKeys, speakerAttribution, speakerReprocessingRequested,
                       voiceSnippets, passageFingerprints))

}  // namespace tessaryn
