#include "tessaryn/library/collection/collection_sources.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <span>
#include <system_error>

#include "tessaryn/foundation/core/describe.hpp"
#include "tessaryn/foundation/core/merge_sort.hpp"
#include "tessaryn/foundation/os/bounded_read.hpp"
#include "tessaryn/foundation/os/file_error.hpp"
#include "tessaryn/foundation/os/folder_walk.hpp"
#include "tessaryn/foundation/os/path_components.hpp"
#include "tessaryn/foundation/os/tilde_expansion.hpp"
#include "tessaryn/foundation/text/utf8.hpp"
#include "tessaryn/library/archive/raw_source_archive.hpp"
#include "tessaryn/library/chats/readers/agent_transcript_parser.hpp"
#include "tessaryn/library/chats/readers/copilot_history_discovery.hpp"
#include "tessaryn/library/collection/agent_note_files.hpp"
#include "tessaryn/library/collection/agent_transcript_collector.hpp"
#include "tessaryn/library/collection/conversation_import.hpp"
#include "tessaryn/library/notes/folder_destination.hpp"

namespace tessaryn {
namespace {

using enum AgentTranscriptProvider;

constexpr std::size_t folderFileLimit = 10'000;

/// A failure of one source: its message ends the source.
struct SourceStop {
  std::string message;
};

bool isCopilot(AgentTranscriptProvider provider) { return provider == copilot || provider == copilotCLI; }

// The extensions a provider's files may have, lower-cased. A Claude Code folder also holds the
// project's own Markdown and text files (CLAUDE.md, notes), which are no chats.
bool acceptsExtension(AgentTranscriptProvider provider, std::string_view extension) {
  if (provider == claudeCode) return extension == "jsonl";
  if (extension == "json" || extension == "md" || extension == "txt") return true;
  return isCopilot(provider) && extension == "jsonl";
}

std::string sourceMessage(const AgentTranscriptSource& source, std::string_view text) {
  return std::string(displayName(source.provider)) + std::string(text);
}

std::filesystem::path resolved(const std::filesystem::path& path) {
  return std::filesystem::weakly_canonical(std::filesystem::absolute(path));
}

std::filesystem::path resolvedSetting(const std::string& path, const AgentCollectionOptions& options) {
  return resolved(expandingTilde(path, options.environment));
}

bool isExecutableFile(const std::filesystem::path& path) {
  // A program that cannot be looked at cannot be started either, so it is no candidate.
  struct stat status{};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool overlaps(const CollectedSource& collected, const std::filesystem::path& store) {
  const auto& input = collected.input;
  if (input == store) return true;
  if (collected.provider != copilot && isInside(store, input)) return true;
  if (!collected.codexExported && isInside(input, store)) return true;
  if (!collected.exportsNotes) return false;
  const auto& destination = collected.destination;
  return destination == input || isInside(destination, input) || isInside(input, destination) || destination == store ||
         isInside(destination, store) || isInside(store, destination);
}

void exportCodexHistory(CollectionRun& run, CollectedSource& collected) {
  const std::filesystem::path folder = run.importsFolder / "codex-history";
  try {
    CodexHistoryExportReport exported =
        CodexTranscriptReader::exportHistory(collected.input, folder, run.options.codex);
    for (auto& error : exported.errors) run.report.errors.push_back(std::move(error));
  } catch (const std::exception& error) {
    throw SourceStop{"Codex: " + describe(error)};
  }
  collected.input = folder;
  collected.codexExported = true;
}

CollectedSource prepareSource(CollectionRun& run, const AgentTranscriptSource& source) {
  CollectedSource collected{.source = &source,
                            .provider = source.provider,
                            .exportsNotes = source.exportsNotes(),
                            .input = {},
                            .destination = {},
                            .codexExported = false};
  if (source.inputPath.empty() || (collected.exportsNotes && source.destinationPath.empty())) {
    throw SourceStop{sourceMessage(source, ": choose an input and destination folder.")};
  }
  try {
    collected.input = resolvedSetting(source.inputPath, run.options);
    if (source.provider == codex && isExecutableFile(collected.input)) exportCodexHistory(run, collected);
    collected.destination = collected.exportsNotes ? resolvedSetting(source.destinationPath, run.options)
                                                   : run.importsFolder / "disabled-export";
  } catch (const SourceStop&) {
    throw;
  } catch (const std::exception& error) {
    throw SourceStop{sourceMessage(source, ": " + describe(error))};
  }
  // A note's row names its file, and a row holds only text.
  if (collected.exportsNotes && !isValidUtf8(collected.destination.string())) {
    throw SourceStop{sourceMessage(source, ": choose a destination folder whose path is UTF-8 text.")};
  }
  if (overlaps(collected, run.storeRoot)) {
    throw SourceStop{sourceMessage(source, ": input, destination, and transcript store must not overlap.")};
  }
  // A killed run may have left a whole private note under a hidden name, even where this run has
  // nothing to export.
  try {
    if (collected.exportsNotes) FolderDestination::removeStaleTemporaryNotes(collected.destination);
  } catch (const std::exception& error) {
    throw SourceStop{sourceMessage(source, ": " + describe(error))};
  }
  return collected;
}

// An entry whose properties cannot be read, and a folder below the input that cannot be opened or
// listed, are passed over like an entry that is not a regular file; only an input folder that
// cannot be read at all stops the source.
std::vector<std::filesystem::path> walkedFiles(const CollectedSource& collected) {
  std::vector<std::filesystem::path> files;
  bool exceeded = false;
  const auto passOver = [](const std::filesystem::path&, const std::error_code&) {};
  const auto take = [&](const WalkEntry& entry) {
    if (entry.path.filename().string().starts_with('.')) return WalkAction::skipChildren;
    if (entry.type != FileType::regular) return WalkAction::proceed;
    files.push_back(entry.path);
    exceeded = files.size() > folderFileLimit;
    return exceeded ? WalkAction::stop : WalkAction::proceed;
  };
  walkFolderTree(collected.input, take, passOver, passOver);
  if (exceeded)
    throw SourceStop{sourceMessage(*collected.source, ": input exceeds 10,000 files; choose a narrower folder.")};
  return files;
}

std::vector<std::filesystem::path> inputFiles(const CollectionRun& run, const CollectedSource& collected) {
  std::vector<std::filesystem::path> files;
  if (isCopilot(collected.provider)) {
    try {
      files = CopilotTranscriptFiles::discover(collected.input, collected.provider, run.options.environment);
    } catch (const std::exception& error) {
      throw SourceStop{sourceMessage(*collected.source, ": " + describe(error))};
    }
    if (files.empty()) {
      throw SourceStop{sourceMessage(*collected.source,
                                     ": no supported local history files found. Select a chatSessions folder, VS Code "
                                     "User folder, Application Support folder, or CLI session-state folder.")};
    }
  } else {
    std::error_code error;
    if (!std::filesystem::is_directory(collected.input, error)) return {collected.input};
    try {
      files = walkedFiles(collected);
    } catch (const SourceStop&) {
      throw;
    } catch (const std::exception& walkError) {
      throw SourceStop{sourceMessage(*collected.source, ": " + describe(walkError))};
    }
  }
  mergeSort(files, [](const auto& first, const auto& second) { return first.native() < second.native(); });
  return files;
}

struct FileStatus {
  bool isLink = false;
  std::int64_t size = 0;
  Date modified;
  std::int64_t modifiedMilliseconds = 0;
};

FileStatus statusOfInput(const std::filesystem::path& path) {
  struct stat status{};
  if (::lstat(path.c_str(), &status) != 0) throwFileError("lstat", path);
  constexpr std::int64_t nanosecondsPerMillisecond = 1'000'000;
  const auto seconds = static_cast<std::int64_t>(status.st_mtim.tv_sec);
  return {.isLink = S_ISLNK(status.st_mode),
          .size = static_cast<std::int64_t>(status.st_size),
          .modified = Date::fromSecondsSince1970(static_cast<double>(seconds) +
                                                 static_cast<double>(status.st_mtim.tv_nsec) / 1e9),
          .modifiedMilliseconds = seconds * 1000 + status.st_mtim.tv_nsec / nanosecondsPerMillisecond};
}

TessarynError inputRefused() { return TessarynError::configuration("Input is a symlink or exceeds its size limit."); }

void requireOutsideStore(const CollectionRun& run, const CollectedSource& collected,
                         const std::filesystem::path& file) {
  const std::filesystem::path location = resolved(file);
  const bool inside =
      isInside(location, run.storeRoot) || (collected.exportsNotes && isInside(location, collected.destination));
  if (inside)
    throw TessarynError::configuration("Copilot history must be outside the transcript store and destination.");
}

void requireUnchangedWhileRead(const InputFile& input, const FileStatus& before) {
  const FileStatus after = statusOfInput(input.path);
  const bool same = after.size == before.size && after.modified == before.modified &&
                    static_cast<std::int64_t>(input.bytes.size()) == before.size;
  if (!same) {
    throw TessarynError::configuration("The source changed while reading. Retry collection after it finishes writing.");
  }
}

bool yieldsNothingWithoutError(const CollectedSource& collected) {
  return collected.provider == claudeCode || isCopilot(collected.provider) || collected.codexExported;
}

// After the last conversation of a file of several: its rows take the file's stamps.
void stampRowsOfInput(CollectionRun& run, const CollectedSource& collected, const InputFile& input) {
  const std::string provider(rawValue(collected.provider));
  bool changed = false;
  for (const std::size_t position : std::vector(run.manifest.rowsOfInput(provider, input.text))) {
    AgentArchiveEntry row = run.manifest[position];
    if (row.inputBytes == input.size && row.inputModifiedMilliseconds == input.modifiedMilliseconds) continue;
    row.inputBytes = input.size;
    row.inputModifiedMilliseconds = input.modifiedMilliseconds;
    run.manifest.replace(position, std::move(row));
    changed = true;
  }
  if (changed) run.saveManifest();
}

// Reads and stores one file; throws what fails it.
void collectFile(CollectionRun& run, const CollectedSource& collected, const std::filesystem::path& path) {
  if (isCopilot(collected.provider)) requireOutsideStore(run, collected, path);
  const FileStatus status = statusOfInput(path);
  const auto limit = AgentTranscriptParser::maximumInputBytes(collected.provider);
  if (status.isLink || static_cast<std::uint64_t>(status.size) > limit) throw inputRefused();

  const InputStamp stamp{status.size, status.modifiedMilliseconds};
  const std::string text = escapingInvalidUtf8(path.string());
  const std::vector<std::size_t>& rows = run.manifest.rowsOfInput(rawValue(collected.provider), text);
  const bool allUnchanged = !rows.empty() && std::ranges::all_of(rows, [&](std::size_t position) {
    return isUnchanged(run.manifest[position], stamp, collected, run);
  });
  if (allUnchanged) {
    run.report.unchanged += static_cast<std::int64_t>(rows.size());
    return;
  }

  InputFile input{.path = path,
                  .text = text,
                  .bytes = readRegularFile(path, limit, LinkPolicy::refuse),
                  .size = status.size,
                  .modifiedMilliseconds = status.modifiedMilliseconds,
                  .stampsRows = true};
  if (isCopilot(collected.provider)) requireUnchangedWhileRead(input, status);
  std::vector<AgentConversation> conversations =
      AgentTranscriptParser::readInput(input.bytes, collected.provider, input.text, status.modified);
  // Only an exported Codex thread is compared with its file again; the others need the room.
  if (!collected.codexExported) std::string().swap(input.bytes);
  if (conversations.empty()) {
    if (!yieldsNothingWithoutError(collected)) {
      throw TessarynError::configuration(
          "No supported conversation messages found. Select the conversation export or use a supported adapter.");
    }
    ++run.report.skipped;
    return;
  }
  input.stampsRows = conversations.size() == 1;
  for (AgentConversation& conversation : conversations) {
    importConversation(run, collected, input, std::move(conversation));
  }
  if (!input.stampsRows) stampRowsOfInput(run, collected, input);
}

bool requiresPause(const CollectionRun& run) {
  const auto space = CollectionDiskSpace::probe(run.importsFolder, *run.options.space);
  return space && space->requiresPause();
}

struct SourceStart {
  Date startedAt;
  AgentCollectionReport counts;
  std::size_t messages = 0;
  std::optional<Date> previousSuccess;
};

void appendStatus(CollectionRun& run, const AgentTranscriptSource& source, const SourceStart& start) {
  AgentSourceCollectionStatus status;
  status.provider = source.provider;
  status.inputPath = escapingInvalidUtf8(source.inputPath);
  status.startedAt = start.startedAt;
  status.completedAt = run.now();
  status.imported = run.report.imported - start.counts.imported;
  status.unchanged = run.report.unchanged - start.counts.unchanged;
  status.skipped = run.report.skipped - start.counts.skipped;
  const auto added = std::span(run.report.errors).subspan(start.messages);
  status.errorCount = static_cast<std::int64_t>(added.size());
  status.errors.assign(added.begin(), added.begin() + static_cast<std::ptrdiff_t>(
                                                          std::min(added.size(), AgentCollectionHistory::errorLimit)));
  status.lastSuccessAt = added.empty() ? std::optional(status.completedAt) : start.previousSuccess;
  run.statuses.push_back(std::move(status));
}

// Messages carry paths and the file system's own descriptions of them, whose bytes need not be
// UTF-8; the report and the status file hold only text.
void escapeMessagesSince(CollectionRun& run, std::size_t start) {
  for (std::string& message : std::span(run.report.errors).subspan(start)) message = escapingInvalidUtf8(message);
}

// A file refused because its key is another file's: the one whose key it would take.
using KeyClashes = std::map<std::filesystem::path, std::filesystem::path>;

// Writing out the bytes of a name that are not UTF-8 can give it the key of another name: a name
// with the byte FE reads as one that holds the four characters "\xFE". A name that is UTF-8 is its
// own key and keeps it; every other file of the same key is refused, naming the one it clashes
// with, so that two chats never become one and no run counts a chat it did not store.
KeyClashes keyClashes(const std::vector<std::filesystem::path>& files) {
  std::map<std::string, std::vector<std::filesystem::path>> byKey;
  for (const std::filesystem::path& file : files) byKey[escapingInvalidUtf8(file.string())].push_back(file);
  KeyClashes clashes;
  for (const auto& [key, sharing] : byKey) {
    if (sharing.size() < 2) continue;
    const auto own = std::ranges::find(sharing, key, [](const auto& file) { return file.string(); });
    const std::filesystem::path& kept = own != sharing.end() ? *own : sharing.front();
    for (const std::filesystem::path& file : sharing) {
      if (own != sharing.end() && file == kept) continue;
      clashes.emplace(file, file == kept ? sharing[1] : kept);
    }
  }
  return clashes;
}

std::string keyClashMessage(const std::filesystem::path& other) {
  return "This name is not UTF-8 text and, written out, reads the same as the file " + other.string() +
         ". Rename one of the two files, then collect again.";
}

SourceOutcome collectFiles(CollectionRun& run, const AgentTranscriptSource& source) {
  const CollectedSource collected = prepareSource(run, source);
  const std::vector<std::filesystem::path> files = inputFiles(run, collected);
  const KeyClashes clashes = keyClashes(files);
  for (const std::filesystem::path& file : files) {
    if (requiresPause(run)) {
      run.report.errors.emplace_back(
          "Collection paused: less than 2 GiB of local storage is available. Existing notes were kept.");
      return SourceOutcome::paused;
    }
    if (!acceptsExtension(source.provider, AgentTranscriptParser::lowercasedExtension(file))) continue;
    if (const auto clash = clashes.find(file); clash != clashes.end()) {
      run.report.errors.push_back(
          sourceMessage(source, ": " + file.filename().string() + ": " + keyClashMessage(clash->second)));
      continue;
    }
    try {
      collectFile(run, collected, file);
    } catch (const std::exception& error) {
      run.report.errors.push_back(sourceMessage(source, ": " + file.filename().string() + ": " + describe(error)));
    }
  }
  return SourceOutcome::collected;
}

}  // namespace

bool isRow(const AgentArchiveEntry& row, AgentTranscriptProvider provider, const std::filesystem::path& file) {
  return row.provider == rawValue(provider) && row.inputPath && *row.inputPath == escapingInvalidUtf8(file.string());
}

bool isUnchanged(const AgentArchiveEntry& row, const InputStamp& stamp, const CollectedSource& source,
                 const CollectionRun& run) {
  if (row.inputBytes != stamp.size || row.inputModifiedMilliseconds != stamp.modifiedMilliseconds) return false;
  if (source.exportsNotes) return row.exportedLocation && AgentNoteFiles::isNotePresent(row, source.destination);
  if (!std::filesystem::exists(run.store.transcriptFile(row.transcriptID))) return false;
  try {
    const std::filesystem::path original = AgentNoteFiles::revisionSource(row, run.chatFolder(row.transcriptID));
    return RawSourceArchive::hasStoredCopy(original) || RawSourceArchive::isRetired(original);
  } catch (const TessarynError&) {
    return false;
  }
}

SourceOutcome collectSource(CollectionRun& run, const AgentTranscriptSource& source) {
  const AgentSourceCollectionStatus* previous =
      run.history.status(source.provider, escapingInvalidUtf8(source.inputPath));
  const SourceStart start{.startedAt = run.now(),
                          .counts = run.report,
                          .messages = run.report.errors.size(),
                          .previousSuccess = previous ? previous->lastSuccessAt : std::nullopt};
  SourceOutcome outcome = SourceOutcome::collected;
  try {
    outcome = collectFiles(run, source);
  } catch (const SourceStop& stop) {
    run.report.errors.push_back(stop.message);
  }
  escapeMessagesSince(run, start.messages);
  appendStatus(run, source, start);
  return outcome;
}

}  // namespace tessaryn
