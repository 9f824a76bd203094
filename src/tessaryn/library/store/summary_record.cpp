#include "tessaryn/library/store/summary_record.hpp"

#include <boost/describe.hpp>
#include <optional>
#include <string>

#include "tessaryn/foundation/json/element_count.hpp"
#include "tessaryn/library/store/streamed_document.hpp"

namespace tessaryn {
namespace {

// The keys of "agentProvenance" that a row takes.
struct ProvenanceKeys {
  std::string provider;
  std::optional<std::string> conversationID;
  std::optional<AgentChatHierarchy> hierarchy;
};
BOOST_DESCRIBE_STRUCT(ProvenanceKeys, (), (provider, conversationID, hierarchy))

// The keys of a stored transcript that a row takes; every other key is skipped unbuilt.
struct SummaryRecord {
  Uuid id;
  std::string title;
  Date startedAt;
  std::optional<Date> endedAt;
  json::ElementCount segments;
  json::ElementCount exports;
  std::optional<std::string> source;
  std::optional<ProvenanceKeys> agentProvenance;
};
BOOST_DESCRIBE_STRUCT(SummaryRecord, (), (id, title, startedAt, endedAt, segments, exports, source, agentProvenance))

TranscriptSummary rowOf(SummaryRecord&& record) {
  TranscriptSummary row;
  row.id = record.id;
  row.title = std::move(record.title);
  row.startedAt = record.startedAt;
  if (record.endedAt) row.duration = *record.endedAt - record.startedAt;
  row.segmentCount = static_cast<std::int64_t>(record.segments.count);
  row.exported = record.exports.count > 0;
  row.source = std::move(record.source);
  if (auto& provenance = record.agentProvenance) {
    row.agentProvider = std::move(provenance->provider);
    row.conversationID = std::move(provenance->conversationID);
    row.chatHierarchy = std::move(provenance->hierarchy);
  }
  return row;
}

}  // namespace

TranscriptSummary readSummaryRecord(const FileDescriptor& document, const std::filesystem::path& path) {
  return rowOf(decodeStreamedDocument<SummaryRecord>(document, path));
}

}  // namespace tessaryn
