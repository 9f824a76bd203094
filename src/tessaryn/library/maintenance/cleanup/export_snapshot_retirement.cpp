#include "tessaryn/library/maintenance/cleanup/export_snapshot_retirement.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <string>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/foundation/lzfse/lzfse.hpp"
#include "tessaryn/foundation/os/bounded_read.hpp"
#include "tessaryn/foundation/os/file_descriptor.hpp"
#include "tessaryn/foundation/os/file_error.hpp"
#include "tessaryn/library/collection/agent_archive_metadata_updater.hpp"
#include "tessaryn/library/collection/agent_note_template.hpp"
#include "tessaryn/library/collection/archive_manifest.hpp"
#include "tessaryn/library/maintenance/cleanup/current_revision_checks.hpp"
#include "tessaryn/library/model/transcript.hpp"
#include "tessaryn/library/notes/markdown_template.hpp"

namespace tessaryn {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t maximumTranscriptBytes = std::size_t{64} * 1024 * 1024;
constexpr std::size_t maximumManifestBytes = std::size_t{64} * 1024 * 1024;
constexpr std::size_t windowBytes = 1'048'576;
constexpr std::string_view snapshotSuffix = ".export.md.lzfse";

bool keepsChatsInLibraryOnly(const AppConfig& config, std::string_view provider) {
  const AgentTranscriptSource* source = sourceOfProvider(config, provider);
  return source != nullptr && source->storage == TranscriptStorageMode::tessarynOnly;
}

std::size_t readUpTo(const FileDescriptor& file, char* buffer, std::size_t length, const fs::path& path) {
  std::size_t filled = 0;
  while (filled < length) {
    const ssize_t got = ::read(file.get(), buffer + filled, length - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throwFileError("read", path);
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return filled;
}

std::string renderedNote(const Transcript& transcript, const TimeZone& timeZone) {
  std::string note = MarkdownTemplate::fill(
      agentNoteTemplate, MarkdownTemplate::valuesUsedBy(transcript, timeZone, {}, {agentNoteTemplate}));
  if (!note.ends_with('\n')) note.push_back('\n');
  return note;
}

bool renderedExportMatches(const fs::path& canonical, const AgentArchiveEntry& entry, const fs::path& snapshot,
                           const TimeZone& timeZone) {
  const auto transcript =
      TessarynJSON::decode<Transcript>(readRegularFile(canonical, maximumTranscriptBytes, LinkPolicy::refuse));
  if (transcript.id != entry.transcriptID || transcript.updatedAt != entry.importedAt || !transcript.agentProvenance ||
      transcript.agentProvenance->revisionID != entry.revisionID || transcript.segments.empty())
    return false;
  const std::string note = renderedNote(transcript, timeZone);
  if (entry.hierarchy &&
      compressedEquals(AgentArchiveMetadataUpdater::applyMetadataBlock(note, *entry.hierarchy, entry.provider),
                       snapshot))
    return true;
  return compressedEquals(note, snapshot);
}

}  // namespace

bool compressedEquals(std::string_view note, const fs::path& snapshot) {
  const std::string compressed = lzfseEncode(note);
  const FileDescriptor file = FileDescriptor::open(snapshot, O_RDONLY | O_NOFOLLOW);
  std::vector<char> window(windowBytes);
  for (std::size_t start = 0; start < compressed.size(); start += windowBytes) {
    const std::size_t length = std::min(windowBytes, compressed.size() - start);
    if (readUpTo(file, window.data(), length, snapshot) != length) return false;
    if (std::memcmp(window.data(), compressed.data() + start, length) != 0) return false;
  }
  char extra = 0;
  return readUpTo(file, &extra, 1, snapshot) == 0;
}

bool snapshotReproducesExport(const fs::path& snapshot, const AgentArchiveEntry& entry, const fs::path& root,
                              const AppConfig& config, const TimeZone& timeZone) {
  if (!keepsChatsInLibraryOnly(config, entry.provider)) return false;
  if (snapshot.filename() != entry.revisionID + std::string(snapshotSuffix)) return false;
  const fs::path canonical = root / "transcripts" / (entry.transcriptID.text() + ".json");
  struct stat status{};
  if (::lstat(canonical.c_str(), &status) != 0) throwFileError("lstat", canonical);
  if (status.st_size > static_cast<off_t>(maximumTranscriptBytes)) return false;
  return renderedExportMatches(canonical, entry, snapshot, timeZone);
}

void retireSnapshotReferences(const std::vector<fs::path>& snapshots, const fs::path& root, const AppConfig& config) {
  const fs::path manifest = root / "agent-imports/manifest.json";
  auto rows = TessarynJSON::decode<std::vector<AgentArchiveEntry>>(
      readRegularFile(manifest, maximumManifestBytes, LinkPolicy::refuse));
  std::set<std::string> keys;
  for (const auto& snapshot : snapshots)
    keys.insert(snapshot.parent_path().filename().string() + "/" + snapshot.filename().string());

  std::size_t matched = 0;
  for (auto& row : rows) {
    const std::string name = row.revisionID + std::string(snapshotSuffix);
    if (!keys.contains(row.transcriptID.text() + "/" + name)) continue;
    if (!keepsChatsInLibraryOnly(config, row.provider))
      throw TessarynError::configuration("Markdown exports changed. Review snapshots again.");
    ++matched;
    if (row.exportedSnapshot == name) row.exportedSnapshot.reset();
  }
  if (matched != snapshots.size()) throw TessarynError::configuration("Snapshot references changed. Review again.");
  ArchiveManifest(std::move(rows)).save(manifest);
}

}  // namespace tessaryn
