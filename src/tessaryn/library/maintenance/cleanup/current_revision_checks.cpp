#include "tessaryn/library/maintenance/cleanup/current_revision_checks.hpp"

#include <string>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/foundation/lzfse/lzfse.hpp"
#include "tessaryn/foundation/os/bounded_read.hpp"
#include "tessaryn/foundation/os/tilde_expansion.hpp"
#include "tessaryn/library/archive/raw_source_archive.hpp"
#include "tessaryn/library/maintenance/cleanup/cleanup_digests.hpp"
#include "tessaryn/library/maintenance/cleanup/transcript_header.hpp"

namespace tessaryn {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t maximumTranscriptBytes = std::size_t{64} * 1024 * 1024;
constexpr std::size_t maximumNoteBytes = std::size_t{64} * 1024 * 1024;
constexpr std::string_view snapshotSuffix = ".export.md.lzfse";

[[noreturn]] void refuse(std::string_view message) { throw TessarynError::configuration(std::string(message)); }

constexpr std::string_view archiveUnverified = "Current archive references are not verified.";
constexpr std::string_view exportUnverified = "Current export references are not verified.";

CleanupStamp stampOfStoredSource(const fs::path& source, const fs::path& root) {
  const fs::path stored = RawSourceArchive::storedCopyLocation(source);
  const bool isFrames = RawSourceArchive::isFramesSourceName(stored.filename().string());
  return CleanupStamp::take(stored, root, isFrames ? CleanupItemType::directory : CleanupItemType::regularFile);
}

bool namesThisChat(const TranscriptHeader& header, const AgentArchiveEntry& entry, const CleanupStamp& source) {
  if (source.bytes < 1 || header.segments.count < 1 || header.id != entry.transcriptID) return false;
  const auto& provenance = header.agentProvenance;
  return provenance && provenance->revisionID == entry.revisionID && provenance->conversationID == entry.externalID &&
         provenance->provider == entry.provider;
}

bool hasCurrentMetadata(const TranscriptHeader& header, const AgentArchiveEntry& entry) {
  return entry.metadataVersion == 1 && header.updatedAt == entry.importedAt && header.agentProvenance &&
         entry.hierarchy == header.agentProvenance->hierarchy;
}

fs::path resolvedFolder(const std::string& text, const CleanupContext& context) {
  return fs::weakly_canonical(fs::absolute(fs::path(expandingTilde(text, context.environment))).lexically_normal());
}

void requireUnchanged(const std::vector<CleanupStamp>& stamps, const fs::path& root) {
  for (const auto& stamp : stamps) verifyCleanupStamp(stamp, root);
}

std::vector<CleanupStamp> storeOnlyStamps(std::vector<CleanupStamp> stamps, const AgentArchiveEntry& entry,
                                          const fs::path& chatFolder, const fs::path& root) {
  if (entry.exportedSnapshot) {
    if (!isExportSnapshotName(*entry.exportedSnapshot)) refuse("Invalid recovery snapshot.");
    stamps.push_back(CleanupStamp::take(chatFolder / *entry.exportedSnapshot, root, CleanupItemType::regularFile));
  }
  requireUnchanged(stamps, root);
  return stamps;
}

std::vector<CleanupStamp> exportingStamps(std::vector<CleanupStamp> stamps, const AgentArchiveEntry& entry,
                                          const AgentTranscriptSource& source, const fs::path& chatFolder,
                                          const fs::path& root, const CleanupContext& context) {
  if (!entry.exportedSnapshot || !isExportSnapshotName(*entry.exportedSnapshot) || !entry.exportedLocation)
    refuse(exportUnverified);
  const fs::path note = fs::absolute(fs::path(*entry.exportedLocation)).lexically_normal();
  const fs::path noteFolder = resolvedFolder(note.parent_path().string(), context);
  if (source.destinationPath.empty() || noteFolder != resolvedFolder(source.destinationPath, context))
    refuse(exportUnverified);

  const auto snapshot = CleanupStamp::take(chatFolder / *entry.exportedSnapshot, root, CleanupItemType::regularFile);
  const auto noteStamp = CleanupStamp::take(noteFolder / note.filename(), noteFolder, CleanupItemType::regularFile);
  const std::string compressed = readRegularFile(snapshot.path, maximumNoteBytes, LinkPolicy::refuse);
  const std::string expected = lzfseDecode(compressed, maximumNoteBytes);
  if (readRegularFile(noteStamp.path, maximumNoteBytes, LinkPolicy::refuse) != expected)
    refuse("An exported note has edits or its recovery snapshot is invalid.");

  stamps.push_back(snapshot);
  requireUnchanged(stamps, root);
  verifyCleanupStamp(noteStamp, noteFolder);
  stamps.push_back(noteStamp);
  return stamps;
}

}  // namespace

bool isExportSnapshotName(std::string_view name) {
  return name.ends_with(snapshotSuffix) && Uuid::parse(name.substr(0, name.size() - snapshotSuffix.size()));
}

const AgentTranscriptSource* sourceOfProvider(const AppConfig& config, std::string_view provider) {
  if (!config.agentTranscripts) return nullptr;
  for (const auto& source : config.agentTranscripts->sources) {
    if (rawValue(source.provider) == provider) return &source;
  }
  return nullptr;
}

std::vector<CleanupStamp> currentRevisionStamps(const AgentArchiveEntry& entry, const fs::path& root,
                                                const AppConfig& config, bool revisionsOnly,
                                                const CleanupContext& context) {
  if (!Uuid::parse(entry.revisionID)) refuse(archiveUnverified);
  const std::string transcript = entry.transcriptID.text();
  const fs::path chatFolder = root / "agent-imports" / transcript;

  const auto source = stampOfStoredSource(chatFolder / (entry.revisionID + ".source"), root);
  const auto canonical =
      CleanupStamp::take(root / "transcripts" / (transcript + ".json"), root, CleanupItemType::regularFile);
  const auto header =
      decodeTranscriptHeader(readRegularFile(canonical.path, maximumTranscriptBytes, LinkPolicy::refuse));
  if (!namesThisChat(header, entry, source)) refuse("Current transcript metadata is not verified.");

  if (revisionsOnly) {
    if (fs::path(source.path).extension() != ".source") RawSourceArchive::validateFrames(source.path, context.stop);
    return {source, canonical};
  }
  if (!hasCurrentMetadata(header, entry)) refuse(archiveUnverified);
  const AgentTranscriptSource* configured = sourceOfProvider(config, entry.provider);
  if (configured == nullptr) refuse(archiveUnverified);
  if (!configured->exportsNotes()) return storeOnlyStamps({source, canonical}, entry, chatFolder, root);
  return exportingStamps({source, canonical}, entry, *configured, chatFolder, root, context);
}

}  // namespace tessaryn
