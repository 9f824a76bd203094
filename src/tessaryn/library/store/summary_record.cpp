#include "tessaryn/library/store/summary_record.hpp"

#include <unistd.h>

#include <array>
#include <boost/describe.hpp>
#include <cerrno>
#include <optional>
#include <string>

#include "tessaryn/foundation/json/document_reader.hpp"
#include "tessaryn/foundation/json/element_count.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/foundation/os/file_error.hpp"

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

constexpr std::size_t readBlockBytes = std::size_t{64} * 1024;

SummaryRecord decodeStreaming(const FileDescriptor& document, const std::filesystem::path& path) {
  json::DocumentReader<SummaryRecord> reader(TessarynJSON::decodingOptions());
  std::array<char, readBlockBytes> block{};
  for (;;) {
    const ssize_t count = ::read(document.get(), block.data(), block.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) throwFileError("read", path);
    if (count == 0) break;
    reader.write(std::string_view(block.data(), static_cast<std::size_t>(count)));
  }
  return reader.finish();
}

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
  return rowOf(decodeStreaming(document, path));
}

}  // namespace tessaryn
