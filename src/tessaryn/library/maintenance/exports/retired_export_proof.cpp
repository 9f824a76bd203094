#include "tessaryn/library/maintenance/exports/retired_export_proof.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <boost/describe.hpp>
#include <cerrno>
#include <string>
#include <vector>

#include "tessaryn/foundation/core/keyed_hash.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/foundation/os/bounded_read.hpp"
#include "tessaryn/foundation/os/entry_lookup.hpp"
#include "tessaryn/foundation/os/file_descriptor.hpp"
#include "tessaryn/foundation/os/file_error.hpp"
#include "tessaryn/foundation/text/white_space.hpp"
#include "tessaryn/library/collection/agent_note_files.hpp"
#include "tessaryn/library/model/export_record.hpp"
#include "tessaryn/library/model/segment.hpp"
#include "tessaryn/library/model/transcript.hpp"
#include "tessaryn/library/notes/folder_destination.hpp"

namespace tessaryn {

// The part of a canonical transcript that confirms its exports; every segment must be one.
struct RetiredExportHeader {
  Uuid id;
  std::vector<ExportRecord> exports;
  std::vector<Segment> segments;
};
BOOST_DESCRIBE_STRUCT(RetiredExportHeader, (), (id, exports, segments))

namespace fs = std::filesystem;

namespace {

constexpr std::size_t idSearchBytes = 8192;
constexpr std::size_t hashReadBytes = 65536;
constexpr std::size_t maximumTranscriptBytes = std::size_t{256} * 1024 * 1024;
constexpr std::string_view idKey = "transcript_id:";

[[noreturn]] void refuse(std::string_view message) { throw TessarynError::configuration(std::string(message)); }

std::string firstBytes(const fs::path& path, std::size_t count) {
  const FileDescriptor file = FileDescriptor::open(path, O_RDONLY | O_NOFOLLOW);
  std::string bytes(count, '\0');
  std::size_t filled = 0;
  while (filled < count) {
    const ssize_t got = ::read(file.get(), bytes.data() + filled, count - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throwFileError("read", path);
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

// The transcript a note names in its first bytes, from the first "transcript_id:" line.
Uuid noteTranscriptID(const fs::path& note) {
  const std::string text = firstBytes(note, idSearchBytes);
  if (!text.starts_with("---\n")) refuse("Not an identified Tessaryn export.");
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line(text.data() + start, end - start);
    if (line.starts_with(idKey)) {
      const auto id = Uuid::parse(trimmedKeepingNewlines(line.substr(idKey.size())));
      if (!id) break;
      return *id;
    }
    start = end + 1;
  }
  refuse("Not an identified Tessaryn export.");
}

std::string normalisedPath(const std::string& path) {
  fs::path normal = fs::path(path).lexically_normal();
  if (!normal.has_filename() && normal.has_parent_path() && normal != normal.root_path()) normal = normal.parent_path();
  return normal.string();
}

const ExportRecord* exportOf(const std::vector<ExportRecord>& exports, const fs::path& note) {
  const std::string wanted = normalisedPath(note.string());
  const auto found = std::ranges::find_if(
      exports, [&](const ExportRecord& record) { return normalisedPath(record.location) == wanted; });
  return found == exports.end() ? nullptr : &*found;
}

bool confirmsNote(const RetiredExportHeader& header, const Uuid& id, const fs::path& note) {
  if (header.id != id || header.segments.empty() || header.exports.empty()) return false;
  return exportOf(header.exports, note) != nullptr;
}

// Whether the note is, byte for byte, what the destination that exported the meeting renders.
bool isMeetingRendering(std::string_view note, const fs::path& path, const std::string& canonicalBytes,
                        const MeetingNoteRendering& rendering) {
  const auto transcript = TessarynJSON::decode<Transcript>(canonicalBytes);
  const ExportRecord* record = exportOf(transcript.exports, path);
  if (!record) return false;
  const auto destination = std::ranges::find_if(
      rendering.destinations, [&](const FolderDestinationConfig& config) { return config.id == record->destination; });
  if (destination == rendering.destinations.end()) return false;
  const FolderDestination renderer(*destination, rendering.timeZone, rendering.userName, std::nullopt,
                                   rendering.environment);
  try {
    return renderer.plannedNote(transcript, {}).bytes == note;
  } catch (const TessarynError&) {
    return false;  // a template that renders no plain file name never exported this note
  }
}

// A collected chat keeps its snapshots in its folder; a meeting has none.
void requireUnchangedSinceExport(const fs::path& note, const Uuid& id, const fs::path& root,
                                 const std::string& canonicalBytes, const MeetingNoteRendering& rendering) {
  const std::string bytes = AgentNoteFiles::readNote(note);
  const fs::path chatFolder = root / "agent-imports" / id.text();
  const bool unchanged = entryIsPresent(chatFolder) ? AgentNoteFiles::equalsSomeSnapshot(chatFolder, bytes)
                                                    : isMeetingRendering(bytes, note, canonicalBytes, rendering);
  if (!unchanged) refuse("The note changed since it was exported, so it is kept.");
}

}  // namespace

void refuseSymlinkedAncestor(const fs::path& path) {
  fs::path prefix = "/";
  for (const auto& component : path.relative_path()) {
    if (component.empty()) continue;
    prefix /= component;
    struct stat status{};
    if (::lstat(prefix.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
      refuse("Export removal does not follow symlinks.");
  }
}

RetiredExportStamp retiredExportStamp(const fs::path& path) {
  refuseSymlinkedAncestor(path);
  struct stat status{};
  if (::lstat(path.c_str(), &status) != 0) throwFileError("lstat", path);
  if (!S_ISREG(status.st_mode)) refuse("A required file is unavailable.");
  return {path.string(), static_cast<std::int64_t>(status.st_size),
          Date::fromSecondsSince1970(static_cast<double>(status.st_mtim.tv_sec) +
                                     static_cast<double>(status.st_mtim.tv_nsec) / 1e9),
          static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

std::uint64_t retiredExportHash(const fs::path& path) {
  const FileDescriptor file = FileDescriptor::open(path, O_RDONLY | O_NOFOLLOW);
  std::vector<char> buffer(hashReadBytes);
  KeyedHash hash;
  while (true) {
    const ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throwFileError("read", path);
    if (got == 0) break;
    hash.update({buffer.data(), static_cast<std::size_t>(got)});
  }
  return hash.finish();
}

RetiredExportSelection proveRetiredExport(const fs::path& note, const fs::path& root,
                                          const MeetingNoteRendering& rendering) {
  const auto noteStamp = retiredExportStamp(note);
  const Uuid id = noteTranscriptID(note);
  const fs::path canonical = root / "transcripts" / (id.text() + ".json");
  const auto canonicalStamp = retiredExportStamp(canonical);
  const std::string canonicalBytes = readRegularFile(canonical, maximumTranscriptBytes, LinkPolicy::refuse);
  if (!confirmsNote(TessarynJSON::decode<RetiredExportHeader>(canonicalBytes), id, note))
    refuse("Canonical transcript does not confirm this export.");
  requireUnchangedSinceExport(note, id, root, canonicalBytes, rendering);
  if (retiredExportStamp(note) != noteStamp || retiredExportStamp(canonical) != canonicalStamp)
    refuse("Files changed during review.");
  return {noteStamp, canonicalStamp, retiredExportHash(note)};
}

void reproveRetiredExport(const RetiredExportSelection& selection) {
  constexpr std::string_view changed = "A reviewed export or canonical transcript changed. Review again.";
  if (retiredExportStamp(selection.note.path) != selection.note) refuse(changed);
  if (retiredExportStamp(selection.canonical.path) != selection.canonical) refuse(changed);
  if (retiredExportHash(selection.note.path) != selection.hash) refuse(changed);
}

}  // namespace tessaryn
