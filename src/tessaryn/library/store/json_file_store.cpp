#include "tessaryn/library/store/json_file_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>

#include "tessaryn/foundation/core/checked_number.hpp"
#include "tessaryn/foundation/core/describe.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/options.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/foundation/os/atomic_write.hpp"
#include "tessaryn/foundation/os/bounded_read.hpp"
#include "tessaryn/foundation/os/file_descriptor.hpp"
#include "tessaryn/foundation/os/file_error.hpp"
#include "tessaryn/foundation/os/folder_walk.hpp"
#include "tessaryn/library/store/processing_queue_persistence.hpp"
#include "tessaryn/library/store/streamed_document.hpp"
#include "tessaryn/library/store/summary_record.hpp"
#include "tessaryn/library/store/transcript_row_cache.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view transcriptsFolderName = "transcripts";
constexpr std::string_view summariesFolderName = "summaries";
constexpr std::string_view sessionsFolderName = "sessions";
constexpr std::string_view voiceSnippetsFolderName = "voice-snippets";
constexpr std::string_view documentExtension = ".json";
constexpr std::size_t maximumDocumentBytes = JSONFileStore::largestDocumentBytes;
static_assert(maximumDocumentBytes <= json::Limits{}.maximumBytes, "a stored document must decode");

bool isNotFound(const std::error_code& error) { return error == std::errc::no_such_file_or_directory; }

// A document whose bytes a listing cannot have: it is passed over, with the reason.
struct DocumentUnreadable {
  std::string reason;
};

constexpr std::string_view tooLargeToList = "The transcript is larger than the 256 MiB that the library reads.";

// The row a read gives, or why the document could not be read; a decoding failure is passed on.
template <class Read>
auto readForListing(Read&& read) {
  try {
    return read();
  } catch (const std::filesystem::filesystem_error& error) {
    throw DocumentUnreadable{describe(error)};
  }
}

// Every entry of the folder whose extension is exactly "json", hidden ones included, in listing
// order. Temporary files of atomic writes end in ".tmp" and so are never among them.
std::vector<fs::path> documentsIn(const fs::path& folder) {
  std::vector<fs::path> documents;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == documentExtension) documents.push_back(entry.path());
  }
  return documents;
}

bool startedLater(const TranscriptSummary& a, const TranscriptSummary& b) { return a.startedAt > b.startedAt; }

// Whether the path still names the file open as `status`: a writer that replaced the document
// since it was opened has made a row read from it stale.
bool stillNames(const fs::path& path, const struct stat& status) {
  struct stat now{};
  if (::stat(path.c_str(), &now) != 0) return false;
  return now.st_dev == status.st_dev && now.st_ino == status.st_ino;
}

void removeIfPresent(const fs::path& file) { fs::remove(file); }

void removeFolderIfPresent(const fs::path& folder) { fs::remove_all(folder); }

bool hasVoiceData(const Transcript& transcript) {
  return transcript.passageFingerprints || transcript.speakerEmbeddings || transcript.voiceSnippets;
}

// Why a purge leaves a transcript alone, when it does.
bool isOutsidePurge(const Transcript& transcript, Date cutoff) {
  return transcript.startedAt > cutoff || !transcript.endedAt || transcript.speakerReprocessingRequested == true ||
         !hasVoiceData(transcript);
}

// Drops the transcript's saved processing failure, saying whether that worked. A record left behind
// names a transcript that is gone, which the queue then reports as unavailable: no reason to keep
// the transcript.
bool discardQueueFailure(const fs::path& root, const Uuid& id) {
  try {
    ProcessingQueuePersistence::inDirectory(root).discardFailure(id);
    return true;
  } catch (...) {
    return false;
  }
}

std::int64_t nonHiddenFileBytes(const fs::path& folder) {
  std::int64_t total = 0;
  walkFolderTree(folder, [&](const WalkEntry& entry) {
    if (entry.path.filename().string().starts_with('.')) return WalkAction::skipChildren;
    if (entry.type != FileType::directory) {
      total = saturatingAdd(total, checkedCast<std::int64_t>(entry.size).value_or(0));
    }
    return WalkAction::proceed;
  });
  return total;
}

}  // namespace

JSONFileStore::JSONFileStore(fs::path root) : root_(std::move(root)) {}

fs::path JSONFileStore::transcriptsDirectory() const { return root_ / transcriptsFolderName; }

fs::path JSONFileStore::summariesDirectory() const { return root_ / summariesFolderName; }

fs::path JSONFileStore::transcriptFile(const Uuid& id) const {
  return transcriptsDirectory() / (id.text() + std::string(documentExtension));
}

fs::path JSONFileStore::voiceSnippetsDirectory(const Uuid& id) const {
  return root_ / voiceSnippetsFolderName / id.text();
}

fs::path JSONFileStore::sessionFolder(const Uuid& id) const { return root_ / sessionsFolderName / id.text(); }

fs::path JSONFileStore::cacheEntryFor(const fs::path& document) const {
  return summariesDirectory() / document.filename();
}

void JSONFileStore::save(const Transcript& transcript) {
  withFileLock(root_, canonicalWriteLockName, true, [&] { writeTranscript(transcript); });
}

void JSONFileStore::removeStaleTemporaries() {
  if (!fs::is_directory(transcriptsDirectory())) return;
  withFileLock(root_, canonicalWriteLockName, true, [&] {
    removeStaleAtomicWriteTemporaries(transcriptsDirectory(), [](std::string_view target) {
      return target.ends_with(".json") && Uuid::parse(target.substr(0, target.size() - 5)).has_value();
    });
  });
}

std::string JSONFileStore::storedForm(const Transcript& transcript) {
  std::string bytes = TessarynJSON::encode(transcript);
  if (bytes.size() > maximumDocumentBytes) {
    throw TessarynError::configuration(
        "This transcript is too large for the library: its stored form would exceed 256 MiB, so it was not saved.");
  }
  return bytes;
}

void JSONFileStore::writeTranscript(const Transcript& transcript) {
  const std::string bytes = storedForm(transcript);
  fs::create_directories(transcriptsDirectory());
  const fs::path document = transcriptFile(transcript.id);
  // Documents keep the system's default mode, as every other program that reads the library expects.
  writeFileAtomically(document, bytes, {.mode = std::nullopt, .sync = true});
  removeCachedRow(cacheEntryFor(document));
}

// The document is decoded as it is read, so a transcript of many megabytes is never held as text
// beside the value it decodes to. A pipe or device at its path is refused, never waited on.
Transcript JSONFileStore::load(const Uuid& id) {
  const fs::path document = transcriptFile(id);
  const FileDescriptor file = FileDescriptor::tryOpen(document, O_RDONLY | O_NONBLOCK);
  if (!file) {
    if (isNotFound(std::error_code(errno, std::generic_category()))) throw TessarynError::notFound(id);
    throwFileError("open", document);
  }
  const struct stat status = statusOf(file, document);
  if (!S_ISREG(status.st_mode)) throw FileReadRefused(FileReadRefused::Reason::notRegularFile, document, 0);
  if (static_cast<std::uintmax_t>(status.st_size) > maximumDocumentBytes)
    throw FileReadRefused(FileReadRefused::Reason::tooLarge, document, maximumDocumentBytes);
  return decodeStreamedDocument<Transcript>(file, document);
}

std::optional<Transcript> JSONFileStore::loadIfStored(const Uuid& id) {
  try {
    return load(id);
  } catch (const TessarynError& error) {
    if (error.kind() == TessarynError::Kind::notFound) return std::nullopt;
    throw;
  }
}

std::vector<TranscriptSummary> JSONFileStore::list() { return listingWith(UndecodableDocuments::failTheListing).rows; }

JSONFileStore::Listing JSONFileStore::listing() { return listingWith(UndecodableDocuments::passOver); }

JSONFileStore::Listing JSONFileStore::listingWith(UndecodableDocuments undecodable) {
  const fs::path folder = transcriptsDirectory();
  if (!fs::exists(folder)) return {};
  Listing listing;
  for (const fs::path& document : documentsIn(folder)) {
    try {
      if (auto row = rowOf(document)) listing.rows.push_back(std::move(*row));
    } catch (const DocumentUnreadable& unreadable) {
      listing.passedOver.push_back({document, unreadable.reason});
    } catch (const json::DecodingError& error) {
      if (undecodable == UndecodableDocuments::failTheListing) throw;
      listing.passedOver.push_back({document, "The transcript does not decode: " + describe(error)});
    }
  }
  std::ranges::stable_sort(listing.rows, startedLater);
  return listing;
}

// The row of one document: from its cache entry when that is trusted, else read from the document
// and cached. Size, time and text all come from one open file, so an entry always describes the
// text it was made from. Nothing when the document has gone since the folder was listed.
std::optional<TranscriptSummary> JSONFileStore::rowOf(const fs::path& document) const {
  const FileDescriptor file = FileDescriptor::tryOpen(document, O_RDONLY | O_NONBLOCK);
  if (!file) {
    if (errno == ENOENT) return std::nullopt;
    readForListing([&] { throwFileError("open", document); });
  }
  const struct stat status = readForListing([&] { return statusOf(file, document); });
  if (!S_ISREG(status.st_mode)) throw FileReadRefused(FileReadRefused::Reason::notRegularFile, document, 0);
  if (static_cast<std::uintmax_t>(status.st_size) > maximumDocumentBytes)
    throw DocumentUnreadable{std::string(tooLargeToList)};

  const DocumentStamp stamp = DocumentStamp::of(status);
  const fs::path entry = cacheEntryFor(document);
  if (auto cached = readTrustedRow(entry, stamp)) return cached;

  TranscriptSummary row = readForListing([&] { return readSummaryRecord(file, document); });
  // A writer that replaced the document meanwhile removed the entry before this one was written;
  // this entry then describes a document that is gone and must not outlive it.
  if (writeCachedRow(entry, stamp, row) && !stillNames(document, status)) removeCachedRow(entry);
  return row;
}

void JSONFileStore::deleteTranscript(const Uuid& id) {
  withFileLock(root_, canonicalWriteLockName, true, [&] {
    const fs::path document = transcriptFile(id);
    removeIfPresent(document);
    discardQueueFailure(root_, id);
    removeCachedRow(cacheEntryFor(document));
    removeFolderIfPresent(sessionFolder(id));
    removeFolderIfPresent(voiceSnippetsDirectory(id));
  });
}

fs::path JSONFileStore::sessionDirectory(const Uuid& id) {
  const fs::path folder = sessionFolder(id);
  fs::create_directories(folder);
  return folder;
}

void JSONFileStore::removeSessionDirectory(const Uuid& id) { removeFolderIfPresent(sessionFolder(id)); }

std::int64_t JSONFileStore::sessionBytes(const Uuid& id) {
  const fs::path folder = sessionFolder(id);
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(folder, error))) return 0;
  return nonHiddenFileBytes(folder);
}

bool JSONFileStore::saveIfUnchanged(const Transcript& transcript, const std::optional<Transcript>& expected) {
  return withFileLock(root_, canonicalWriteLockName, true, [&] {
    if (loadIfStored(transcript.id) != expected) return false;
    writeTranscript(transcript);
    return true;
  });
}

bool JSONFileStore::changeIfUnchanged(Transcript expected, const std::function<void(Transcript&)>& change) {
  return withFileLock(root_, canonicalWriteLockName, true, [&] {
    std::optional<Transcript> current = loadIfStored(expected.id);
    if (!current || *current != expected) return false;
    {
      const Transcript compared = std::move(expected);
    }
    change(*current);
    writeTranscript(*current);
    return true;
  });
}

bool JSONFileStore::purgeVoiceData(const Uuid& id, Date cutoff, bool dryRun) {
  return withFileLock(root_, canonicalWriteLockName, true, [&] {
    Transcript transcript = load(id);
    if (isOutsidePurge(transcript, cutoff)) return false;
    if (dryRun) return true;
    if (transcript.voiceSnippets) {
      for (const VoiceSnippet& snippet : *transcript.voiceSnippets) {
        removeIfPresent(voiceSnippetsDirectory(id) / snippet.fileName());
      }
    }
    transcript.passageFingerprints.reset();
    transcript.speakerEmbeddings.reset();
    transcript.voiceSnippets.reset();
    writeTranscript(transcript);
    return true;
  });
}

}  // namespace tessaryn
