#include "tessaryn/library/model/transcript_summary.hpp"

#include "tessaryn/library/model/agent_transcript_provider.hpp"

namespace tessaryn {

TranscriptSummary TranscriptSummary::of(const Transcript& transcript) {
  TranscriptSummary row;
  row.id = transcript.id;
  row.title = transcript.title;
  row.startedAt = transcript.startedAt;
  row.segmentCount = static_cast<std::int64_t>(transcript.segments.size());
  row.exported = !transcript.exports.empty();
  row.source = transcript.source;
  if (transcript.endedAt) row.duration = *transcript.endedAt - transcript.startedAt;
  if (const auto& provenance = transcript.agentProvenance) {
    row.agentProvider = provenance->provider;
    row.conversationID = provenance->conversationID;
    row.chatHierarchy = provenance->hierarchy;
  }
  return row;
}

bool TranscriptSummary::isAgentChat() const {
  if (agentProvider) return true;
  return source && source->starts_with("agent-");
}

std::string TranscriptSummary::resolvedSource() const { return source.value_or("tessaryn"); }

std::string TranscriptSummary::sourceDisplayName() const {
  if (agentProvider) {
    if (const auto provider = agentTranscriptProvider(*agentProvider)) return std::string(displayName(*provider));
  }
  return source.value_or("Recorded meeting");
}

}  // namespace tessaryn
