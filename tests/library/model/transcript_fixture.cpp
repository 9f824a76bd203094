#include "transcript_fixture.hpp"

#include <stdexcept>
#include <string>

namespace tessaryn::testing {

Date dateAt(std::string_view text) {
  const auto date = parseISO8601(text);
  if (!date) throw std::invalid_argument("Not a date: " + std::string(text));
  return *date;
}

namespace {

const Uuid transcriptID = *Uuid::parse("6F1C2B9E-4A7D-4C1B-9E2A-3D5F7A9B1C2D");
const Uuid snippetID = *Uuid::parse("0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9");
const Uuid parentID = *Uuid::parse("11111111-2222-4333-8444-555555555555");

Segment chatPassage() {
  Segment passage;
  passage.speaker = speaker::Named{"assistant"};
  passage.text = "Done. See a/b.txt \xF0\x9F\x98\x80";
  passage.agentBlocks = std::vector<AgentChatBlock>{
      AgentChatBlock{AgentChatBlockKind::text, std::nullopt, std::nullopt, 0, 5},
      AgentChatBlock{AgentChatBlockKind::toolCall, "Bash", "toolu_1", 7, 14},
  };
  passage.agentMessage =
      AgentMessageMetadata{"m2", "m1", {"m3", "m4"}, {"root", "m1"}, dateAt("2024-05-01T09:00:00.250Z"), true, 0};
  return passage;
}

Segment recordedPassage() {
  Segment passage;
  passage.speaker = speaker::Anonymous{"2"};
  passage.start = 1.5;
  passage.end = 4.25;
  passage.text = "Let's begin.";
  passage.confidence = 0.875;
  passage.sourceTrack = TrackKind::systemAudio;
  return passage;
}

PassageFingerprintCollection fingerprints() {
  PassageFingerprint::Window clean{1.5, 3.0, PassageFingerprint::Window::Quality::clean, std::vector<float>{0.6f, 0.8f},
                                   1.25};
  PassageFingerprint::Window overlap{3.0, 4.25, PassageFingerprint::Window::Quality::overlap, std::nullopt,
                                     std::nullopt};
  return PassageFingerprintCollection{
      std::string(PassageFingerprintCollection::currentModel),
      dateAt("2024-05-01T10:05:00.000Z"),
      {PassageFingerprint{1, recordedPassage(), TrackKind::systemAudio, 0.5, {clean, overlap}}}};
}

}  // namespace

Transcript fullTranscript() {
  Transcript transcript;
  transcript.id = transcriptID;
  transcript.title = "Weekly sync / planning";
  transcript.startedAt = dateAt("2024-05-01T09:00:00.000Z");
  transcript.endedAt = dateAt("2024-05-01T09:30:00.125Z");
  transcript.device = CaptureDevice::mac;
  transcript.participants = {Participant{"Ada Lovelace", "ada@example.com", true},
                             Participant{"Grace", std::nullopt, false}};
  transcript.segments = {chatPassage(), recordedPassage()};
  transcript.tracks = {TrackInfo{TrackKind::microphone, "mic.wav", 1800.0, 0},
                       TrackInfo{TrackKind::systemAudio, std::nullopt, 1799.5, 0.5}};
  transcript.engine = "fake-engine";
  transcript.exports = {ExportRecord{"notes", "/home/ada/Notes/Weekly sync.md", dateAt("2024-05-01T10:00:00.000Z")}};
  transcript.createdAt = dateAt("2024-05-01T09:00:00.000Z");
  transcript.updatedAt = dateAt("2024-05-01T10:10:00.000Z");
  transcript.source = "agent-codex";
  transcript.agentProvenance = AgentTranscriptProvenance{
      "codex", "thread-7", "REV-1", dateAt("2024-05-01T09:45:00.000Z"),
      AgentChatHierarchy{AgentChatKind::subagent, "thread-1", parentID, parentID, "explorer", "root/explorer"}};
  transcript.processingNotes = std::vector<std::string>{"2024-05-01 09:31:00 Engine: fake-engine"};
  transcript.speakerEmbeddings = std::map<std::string, std::vector<float>>{{"1", {1.0f, 0.0f}}, {"2", {0.0f, -1.0f}}};
  transcript.speakerNames = std::map<std::string, std::string>{{"2", "Grace"}};
  transcript.confirmedSpeakers = SpeakerKeySet{"2", "track:microphone"};
  transcript.mixedSpeakerKeys = SpeakerKeySet{"1"};
  transcript.speakerAttribution = SpeakerAttributionOptions{std::nullopt, 3, true};
  transcript.speakerReprocessingRequested = false;
  transcript.voiceSnippets = std::vector<VoiceSnippet>{
      VoiceSnippet{snippetID, 1, recordedPassage(), {0.6f, 0.8f}, TrackKind::systemAudio, 0.5, "Grace", false}};
  transcript.passageFingerprints = fingerprints();
  return transcript;
}

}  // namespace tessaryn::testing
