#include "tessaryn/library/notes/folder_destination.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/describe.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/os/atomic_write.hpp"
#include "tessaryn/foundation/os/bounded_read.hpp"
#include "tessaryn/foundation/os/file_error.hpp"
#include "tessaryn/foundation/os/folder_lock.hpp"
#include "tessaryn/foundation/os/left_over_files.hpp"
#include "tessaryn/foundation/os/path_components.hpp"
#include "tessaryn/foundation/os/tilde_expansion.hpp"
#include "tessaryn/foundation/text/case_mapping.hpp"
#include "tessaryn/foundation/text/utf8.hpp"
#include "tessaryn/foundation/text/white_space.hpp"

namespace tessaryn {
namespace {

constexpr std::string_view transcriptIDKey = "transcript_id:";

constexpr std::string_view notPlainFileName =
    "The file name template does not give a plain file name for this transcript. Change the template in Settings.";
constexpr std::string_view approvalChanged = "The approved Markdown content or filename changed.";
constexpr std::string_view approvedPathMoved = "The approved export path now points to a different file.";
constexpr std::string_view approvedFileChanged = "The file at the approved path changed. Preview the export again.";

// Notes get the system's default permissions, as the user's other files in the folder do.
const AtomicWriteOptions noteWriteOptions{std::nullopt, true};

bool hasMarkdownExtension(std::string_view name) {
  constexpr std::string_view extension = ".md";
  if (name.size() < extension.size()) return false;
  return lowercased(name.substr(name.size() - extension.size())) == extension;
}

std::optional<struct stat> linkStatus(const std::filesystem::path& path) {
  struct stat status{};
  if (::lstat(path.c_str(), &status) == 0) return status;
  if (errno == ENOENT) return std::nullopt;
  throwFileError("lstat", path);
}

// The path of one candidate note: "meeting.md", then "meeting-2.md", "meeting-3.md"; a name without
// an extension gets the bare counter ("notes-2"). A dot that begins the name starts no extension.
class NoteNames {
 public:
  explicit NoteNames(std::string_view filename) : filename_(filename) {
    const auto dot = filename.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
      base_ = filename;
    } else {
      base_ = filename.substr(0, dot);
      extension_ = filename.substr(dot + 1);
    }
  }

  std::string name(std::uint64_t counter) const {
    if (counter == 1) return std::string(filename_);
    std::string name = std::string(base_) + "-" + std::to_string(counter);
    if (!extension_.empty()) name += "." + std::string(extension_);
    return name;
  }

 private:
  std::string_view filename_;
  std::string_view base_;
  std::string_view extension_;
};

enum class Candidate { free, sameTranscript, taken };

// Only a regular file is read, never through a link; one that cannot be read, or is no UTF-8 text,
// is somebody else's. An error of the folder itself ends the search, which would otherwise never
// find a name.
Candidate examineCandidate(const std::filesystem::path& path, const std::string& transcriptID) {
  const auto status = linkStatus(path);
  if (!status) return Candidate::free;
  if (!S_ISREG(status->st_mode)) return Candidate::taken;
  std::string text;
  try {
    text = readRegularFile(path, FolderDestination::maximumNoteBytes, LinkPolicy::refuse);
  } catch (const std::exception&) {
    return Candidate::taken;
  }
  if (!isValidUtf8(text)) return Candidate::taken;
  return FolderDestination::frontMatterTranscriptID(text) == transcriptID ? Candidate::sameTranscript
                                                                          : Candidate::taken;
}

std::filesystem::path chooseNotePath(const std::filesystem::path& folder, std::string_view filename,
                                     const std::string& transcriptID, const std::set<std::string>& avoiding) {
  const NoteNames names(filename);
  for (std::uint64_t counter = 1;; ++counter) {
    const auto name = names.name(counter);
    if (avoiding.contains(lowercased(name))) continue;
    const auto path = folder / name;
    if (examineCandidate(path, transcriptID) != Candidate::taken) return path;
  }
}

std::filesystem::path withoutTrailingSeparator(std::filesystem::path path) {
  if (!path.has_filename() && path.has_relative_path()) return path.parent_path();
  return path;
}

bool accepts(const std::function<bool(std::string_view)>& test, std::string_view bytes) { return test && test(bytes); }

// A note's temporary name: ".<note>.md.<uuid>.tmp", where the note keeps its Markdown extension.
bool isTemporaryNoteName(std::string_view name) {
  if (!isAtomicWriteTemporaryName(name)) return false;
  constexpr std::size_t unique = std::string_view(".00000000-0000-0000-0000-000000000000.tmp").size();
  return hasMarkdownExtension(name.substr(0, name.size() - unique));
}

// Runs with the folder locked exclusively, so no write of ours is under way there: every temporary
// note is what a killed export left, a whole private note among the user's files. Removing them only
// tidies, so a folder that cannot be listed, or a file that cannot be removed, leaves the export to
// go on and meet any real fault itself.
void removeTemporaryNotesWhileLocked(const std::filesystem::path& folder) {
  removeLeftOverFiles(folder, isTemporaryNoteName);
}

}  // namespace

FolderDestination::FolderDestination(FolderDestinationConfig config, TimeZone timeZone,
                                     std::optional<std::string> userName, std::optional<ReviewedExport> reviewed,
                                     Environment environment, const Clock& clock)
    : config_(std::move(config)),
      template_(config_.filenameTemplate, config_.bodyTemplate, std::move(userName)),
      timeZone_(std::move(timeZone)),
      reviewed_(std::move(reviewed)),
      environment_(std::move(environment)),
      clock_(&clock) {}

std::filesystem::path FolderDestination::folderURL() const {
  const std::filesystem::path expanded = expandingTilde(config_.path, environment_);
  return withoutTrailingSeparator(std::filesystem::absolute(expanded).lexically_normal());
}

ExportRecord FolderDestination::exportTranscript(const Transcript& transcript, std::stop_token stop) {
  throwIfCancelled(stop);
  const Note note = noteFor(transcript);
  if (!reviewed_) requirePlainFileName(note.filename);
  try {
    // A refused approval must not leave a folder tree where the user pointed.
    if (reviewed_) requireApproved(*reviewed_, note);
    const auto folder = folderURL();
    std::filesystem::create_directories(folder);
    const FolderLock lock(folder, FolderLock::Mode::exclusive);
    const auto file = exportInto(folder, note, transcript, stop);
    return ExportRecord{config_.id, file.string(), clock_->now()};
  } catch (const Cancelled&) {
    throw;
  } catch (const std::exception& error) {
    throw TessarynError::destinationFailed(config_.id + ": " + describe(error));
  }
}

FolderDestination::PlannedNote FolderDestination::plannedNote(const Transcript& transcript,
                                                              const std::set<std::string>& avoiding) const {
  Note note = noteFor(transcript);
  return {chosenPath(note.filename, transcript, avoiding), std::move(note.bytes)};
}

std::filesystem::path FolderDestination::plannedFile(const Transcript& transcript,
                                                     const std::set<std::string>& avoiding) const {
  return chosenPath(filenameFor(transcript), transcript, avoiding);
}

std::filesystem::path FolderDestination::chosenPath(const std::string& filename, const Transcript& transcript,
                                                    const std::set<std::string>& avoiding) const {
  requirePlainFileName(filename);
  try {
    const auto folder = folderURL();
    std::optional<FolderLock> lock;
    if (std::filesystem::is_directory(folder)) lock.emplace(folder, FolderLock::Mode::shared);
    return chooseNotePath(folder, filename, transcript.id.text(), avoiding);
  } catch (const std::exception& error) {
    throw TessarynError::destinationFailed(config_.id + ": " + describe(error));
  }
}

void FolderDestination::removeStaleTemporaryNotes(const std::filesystem::path& folder) {
  if (!std::filesystem::is_directory(folder)) return;
  const FolderLock lock(folder, FolderLock::Mode::exclusive);
  removeTemporaryNotesWhileLocked(folder);
}

// A note that cannot be read names no transcript: it is never taken for ours, so never written over.
std::optional<std::string> FolderDestination::transcriptID(const std::filesystem::path& file) {
  try {
    const FolderLock lock(folderOf(file), FolderLock::Mode::shared);
    const auto text = readRegularFile(file, maximumNoteBytes, LinkPolicy::refuse);
    if (!isValidUtf8(text)) return std::nullopt;
    return frontMatterTranscriptID(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::string> FolderDestination::frontMatterTranscriptID(std::string_view text) {
  std::size_t lineStart = 0;
  while (lineStart <= text.size()) {
    const auto lineEnd = text.find('\n', lineStart);
    const auto line =
        text.substr(lineStart, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - lineStart);
    if (line.starts_with(transcriptIDKey))
      return std::string(trimmedKeepingNewlines(line.substr(transcriptIDKey.size())));
    if (lineEnd == std::string_view::npos) break;
    lineStart = lineEnd + 1;
  }
  return std::nullopt;
}

FolderDestination::Note FolderDestination::noteFor(const Transcript& transcript) const {
  const auto values = MarkdownTemplate::valuesUsedBy(transcript, timeZone_, template_.userName(),
                                                     {template_.filename(), template_.body()});
  Note note{MarkdownTemplate::fill(template_.filename(), values), MarkdownTemplate::fill(template_.body(), values)};
  if (!note.bytes.ends_with('\n')) note.bytes += '\n';
  return note;
}

std::string FolderDestination::filenameFor(const Transcript& transcript) const {
  const auto values =
      MarkdownTemplate::valuesUsedBy(transcript, timeZone_, template_.userName(), {template_.filename()});
  return MarkdownTemplate::fill(template_.filename(), values);
}

void FolderDestination::requirePlainFileName(const std::string& filename) const {
  if (!isPlainFileName(filename))
    throw TessarynError::destinationFailed(config_.id + ": " + std::string(notPlainFileName));
}

// Runs with the folder locked: chooses the file, then writes it whole.
std::filesystem::path FolderDestination::exportInto(const std::filesystem::path& folder, const Note& note,
                                                    const Transcript& transcript, const std::stop_token& stop) const {
  removeTemporaryNotesWhileLocked(folder);
  const Target target = reviewed_ ? reviewedTarget(*reviewed_, folder, note, transcript)
                                  : Target{chooseNotePath(folder, note.filename, transcript.id.text(), {})};
  throwIfCancelled(stop);
  if (!target.upToDate) writeFileAtomically(target.file, note.bytes, noteWriteOptions);
  return target.file;
}

// The approval holds while the name is a plain Markdown file name and the bytes are the approved ones.
void FolderDestination::requireApproved(const ReviewedExport& approved, const Note& note) {
  if (!isPlainFileName(approved.filename) || !hasMarkdownExtension(approved.filename) ||
      !accepts(approved.content, note.bytes)) {
    throw TessarynError::configuration(std::string(approvalChanged));
  }
}

// The approved path, once whatever is at it is the regular file the user saw (or already this note).
FolderDestination::Target FolderDestination::reviewedTarget(const ReviewedExport& approved,
                                                            const std::filesystem::path& folder, const Note& note,
                                                            const Transcript& transcript) {
  const auto file = folder / approved.filename;
  const auto status = linkStatus(file);
  if (!status) return {file};
  if (S_ISLNK(status->st_mode) || !S_ISREG(status->st_mode))
    throw TessarynError::configuration(std::string(approvedPathMoved));

  const auto existing = readRegularFile(file, maximumNoteBytes, LinkPolicy::refuse);
  // A note already in place exactly as approved is left untouched.
  if (existing == note.bytes) return {file, true};
  const bool sameTranscript = isValidUtf8(existing) && frontMatterTranscriptID(existing) == transcript.id.text();
  if (!sameTranscript || !accepts(approved.existing, existing)) {
    throw TessarynError::configuration(std::string(approvedFileChanged));
  }
  return {file};
}

}  // namespace tessaryn
