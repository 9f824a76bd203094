#include "store_fixture.hpp"

#include <stdexcept>

namespace tessaryn::testing {

Date dateAt(std::string_view text) {
  const auto date = parseISO8601(text);
  if (!date) throw std::invalid_argument("Not a date: " + std::string(text));
  return *date;
}

Transcript recordingAt(const std::string& title, Date startedAt) {
  Transcript transcript;
  transcript.id = Uuid::random();
  transcript.title = title;
  transcript.startedAt = startedAt;
  transcript.endedAt = startedAt + 90.5;
  transcript.segments = {passage(speaker::Me{}, 0, 2, "Shall we start?"),
                         passage(speaker::Them{}, 2.5, 6, "Yes, the budget first.")};
  transcript.segments.front().confidence = 0.9;
  transcript.tracks = {TrackInfo{TrackKind::microphone, "mic.wav", 90.5, 0}};
  transcript.createdAt = startedAt;
  transcript.updatedAt = startedAt + 100;
  return transcript;
}

Transcript recordingWithVoiceData(const std::string& title, Date startedAt) {
  Transcript transcript = recordingAt(title, startedAt);
  transcript.speakerEmbeddings = std::map<std::string, std::vector<float>>{{"1", {0.6f, 0.8f}}};
  VoiceSnippet snippet;
  snippet.id = Uuid::random();
  snippet.segment = transcript.segments.front();
  snippet.vector = {0.6f, 0.8f};
  transcript.voiceSnippets = std::vector{snippet};
  transcript.passageFingerprints =
      PassageFingerprintCollection{std::string(PassageFingerprintCollection::currentModel), startedAt + 100, {}};
  return transcript;
}

Transcript chatAt(const std::string& title, Date startedAt) {
  Transcript transcript;
  transcript.id = Uuid::random();
  transcript.title = title;
  transcript.startedAt = startedAt;
  transcript.device = CaptureDevice::imported;
  transcript.segments = {passage(speaker::Named{"user"}, 0, 0, "List the files.")};
  transcript.exports = {ExportRecord{"notes", "/notes/chat.md", startedAt + 5}};
  transcript.createdAt = startedAt;
  transcript.updatedAt = startedAt;
  transcript.source = "agent-codex";
  AgentChatHierarchy hierarchy;
  hierarchy.kind = AgentChatKind::subagent;
  hierarchy.parentConversationID = "thread-1";
  transcript.agentProvenance = AgentTranscriptProvenance{"codex", "thread-7", "rev-1", startedAt, hierarchy};
  return transcript;
}

}  // namespace tessaryn::testing
