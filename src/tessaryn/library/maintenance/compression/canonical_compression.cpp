#include "tessaryn/library/maintenance/compression/canonical_compression.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>

#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/foundation/os/atomic_write.hpp"
#include "tessaryn/foundation/os/bounded_read.hpp"
#include "tessaryn/foundation/os/entry_lookup.hpp"
#include "tessaryn/foundation/os/file_descriptor.hpp"
#include "tessaryn/foundation/os/file_error.hpp"
#include "tessaryn/foundation/os/file_lock.hpp"
#include "tessaryn/foundation/os/left_over_files.hpp"
#include "tessaryn/library/collection/agent_collection_lease.hpp"
#include "tessaryn/library/maintenance/cleanup_journal.hpp"
#include "tessaryn/library/maintenance/cleanup_stamp.hpp"
#include "tessaryn/library/maintenance/maintenance_claim.hpp"
#include "tessaryn/library/maintenance/search_readers_guard.hpp"
#include "tessaryn/library/store/capture_owner.hpp"
#include "tessaryn/library/store/json_file_store.hpp"
#include "tessaryn/library/store/processing_queue_persistence.hpp"

namespace tessaryn {

/// "canonical-compression/state.json": the identity of every file after its last attempt.
struct CanonicalCompressionCheckpoint {
  std::int64_t version = 1;
  std::map<std::string, std::string> checked;
};
BOOST_DESCRIBE_STRUCT(CanonicalCompressionCheckpoint, (), (version, checked))

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t smallestFile = 16384;
constexpr std::int64_t largestFile = 16'777'216;
constexpr std::int64_t spareBytes = 268'435'456;
constexpr std::size_t largestCheckpoint = 4'194'304;
constexpr std::size_t chunkBytes = 1'048'576;
constexpr std::int64_t sector = 512;

[[noreturn]] void refuse(std::string_view message) { throw TessarynError::configuration(std::string(message)); }

constexpr std::string_view redirected = "Compression does not follow redirected directories.";
constexpr std::string_view linkedOrMissing = "Compression does not follow linked or missing files.";

// A compressed copy is made beside its original as this prefix and a new upper-case UUID.
constexpr std::string_view compressedCopyPrefix = ".canonical-compress-";
constexpr std::string_view checkpointName = "state.json";

fs::path compressedCopyBeside(const fs::path& file) {
  return file.parent_path() / (std::string(compressedCopyPrefix) + Uuid::random().text());
}

bool isCompressedCopyName(std::string_view name) {
  if (!name.starts_with(compressedCopyPrefix)) return false;
  const std::string_view id = name.substr(compressedCopyPrefix.size());
  const auto parsed = Uuid::parse(id);
  return parsed && parsed->text() == id;
}

bool isFolderItself(const fs::path& path) {
  struct stat status{};
  return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Only a pass makes these files, and only while it holds the claim: what the claim's holder finds is
// what a killed pass left, a whole copy of a transcript under a hidden name, or a checkpoint half
// written. "transcripts" was found to be a folder itself; a link in place of the pass's own folder
// is never followed.
void removeWhatKilledPassesLeft(const fs::path& root) {
  removeLeftOverFiles(root / "transcripts", isCompressedCopyName);
  const fs::path folder = root / canonicalCompressionFolderName;
  if (!isFolderItself(folder)) return;
  removeStaleAtomicWriteTemporaries(folder, [](std::string_view target) { return target == checkpointName; });
}

struct Identity {
  struct stat status{};

  std::string text() const {
    return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino) + ":" + std::to_string(status.st_size) +
           ":" + std::to_string(status.st_mtim.tv_sec) + ":" + std::to_string(status.st_mtim.tv_nsec) + ":" +
           std::to_string(status.st_mode) + ":" + std::to_string(status.st_uid) + ":" + std::to_string(status.st_gid);
  }
  bool operator==(const Identity& other) const {
    const auto& a = status;
    const auto& b = other.status;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_mode == b.st_mode &&
           a.st_uid == b.st_uid && a.st_gid == b.st_gid && a.st_nlink == b.st_nlink && a.st_blocks == b.st_blocks;
  }
};

std::optional<Identity> identityOf(const fs::path& path) {
  Identity identity;
  if (::lstat(path.c_str(), &identity.status) != 0) return std::nullopt;
  return identity;
}

Identity regularIdentity(const fs::path& path) {
  const auto identity = identityOf(path);
  if (!identity || !S_ISREG(identity->status.st_mode)) refuse(linkedOrMissing);
  return *identity;
}

void requirePlainFolder(const fs::path& path) {
  struct stat status{};
  if (::lstat(path.c_str(), &status) != 0) throwFileError("lstat", path);
  if (!S_ISDIR(status.st_mode)) refuse(redirected);
}

void refuseWhileRecording(const fs::path& root) {
  if (!ProcessingQueuePersistence::inDirectory(root).pendingIDsWithoutFailure().empty())
    refuse("Recording processing is pending. Retry when idle.");
  const fs::path sessions = root / "sessions";
  if (!entryIsPresent(sessions)) return;
  requirePlainFolder(sessions);
  for (const auto& entry : fs::directory_iterator(sessions)) {
    requirePlainFolder(entry.path());
    if (isCaptureActive(entry.path())) refuse("A recording is active. Retry when idle.");
  }
}

CanonicalCompressionCheckpoint loadCheckpoint(const fs::path& file) {
  const auto status = lstatIfPresent(file);
  if (!status) return {};
  if (!S_ISREG(status->st_mode)) refuse(linkedOrMissing);
  if (status->st_nlink > 1 || static_cast<std::size_t>(status->st_size) > largestCheckpoint)
    refuse("Unsafe compression checkpoint.");
  // A checkpoint that cannot be read only costs a second attempt at each file.
  try {
    auto checkpoint = TessarynJSON::decode<CanonicalCompressionCheckpoint>(
        readRegularFile(file, largestCheckpoint, LinkPolicy::refuse));
    if (checkpoint.version == 1) return checkpoint;
    return {};
  } catch (const std::exception&) {
    return {};
  }
}

std::vector<std::string> canonicalNames(const fs::path& transcripts) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(transcripts)) {
    const fs::path name = entry.path().filename();
    if (name.extension() == ".json" && Uuid::parse(name.stem().string())) names.push_back(name.string());
  }
  std::ranges::sort(names);
  return names;
}

bool sameContent(const fs::path& first, const fs::path& second, const std::stop_token& stop) {
  const FileDescriptor one = FileDescriptor::open(first, O_RDONLY | O_NOFOLLOW);
  const FileDescriptor other = FileDescriptor::open(second, O_RDONLY | O_NOFOLLOW);
  std::vector<char> left(chunkBytes);
  std::vector<char> right(chunkBytes);
  const auto fill = [](const FileDescriptor& file, std::vector<char>& buffer, const fs::path& path) {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
      const ssize_t got = ::read(file.get(), buffer.data() + filled, buffer.size() - filled);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throwFileError("read", path);
      if (got == 0) break;
      filled += static_cast<std::size_t>(got);
    }
    return filled;
  };
  while (true) {
    throwIfCancelled(stop);
    const std::size_t a = fill(one, left, first);
    const std::size_t b = fill(other, right, second);
    if (a != b || std::memcmp(left.data(), right.data(), a) != 0) return false;
    if (a == 0) return true;
  }
}

bool hasSameAttributes(const struct stat& copy, const struct stat& original) {
  return copy.st_size == original.st_size && copy.st_mtim.tv_sec == original.st_mtim.tv_sec &&
         copy.st_mtim.tv_nsec == original.st_mtim.tv_nsec && copy.st_mode == original.st_mode &&
         copy.st_uid == original.st_uid && copy.st_gid == original.st_gid;
}

class CompressionPass {
 public:
  CompressionPass(const fs::path& root, std::int64_t maximum, const CleanupContext& context,
                  const CanonicalCompressionOptions& options, CanonicalCompressionCheckpoint& checkpoint)
      : root_(root), maximum_(maximum), context_(context), options_(options), checkpoint_(checkpoint) {}

  // Returns false once the pass must end; the reason is in `result_`.
  bool visit(const std::string& name) {
    if (context_.stop.stop_requested()) {
      result_.interrupted = true;
      return false;
    }
    const fs::path file = root_ / "transcripts" / name;
    const Identity identity = regularIdentity(file);
    ++result_.considered;
    if (!isEligible(file, identity) || isCheckedUnchanged(name, identity)) {
      ++result_.skipped;
      return true;
    }
    if (maximum_ < 0 || result_.attempted >= maximum_) return false;
    requireRoom(identity);
    if (context_.progress) context_.progress("Checking canonical file " + std::to_string(result_.attempted + 1));
    if (!journal_) journal_.emplace(journalPath(), "canonical-compression", *context_.clock);
    ++result_.attempted;
    const std::int64_t reclaimed =
        withFileLock(root_, JSONFileStore::canonicalWriteLockName, false, [&] { return commit(file, name, identity); });
    if (reclaimed > 0) {
      ++result_.compressed;
      result_.reclaimedBytes += reclaimed;
    } else {
      ++result_.skipped;
    }
    checkpoint_.checked[name] = regularIdentity(file).text();
    return true;
  }

  CanonicalCompressionResult& result() { return result_; }
  void closeJournal() { journal_.reset(); }

 private:
  bool isCheckedUnchanged(const std::string& name, const Identity& identity) const {
    const auto checked = checkpoint_.checked.find(name);
    return checked != checkpoint_.checked.end() && checked->second == identity.text();
  }

  bool isEligible(const fs::path& file, const Identity& identity) const {
    const auto& status = identity.status;
    return status.st_nlink == 1 && status.st_size >= smallestFile && status.st_size <= largestFile &&
           options_.compression->compressedExtents(file) == 0;
  }

  void requireRoom(const Identity& identity) const {
    std::uint64_t available = 0;
    try {
      available = options_.space->availableBytes(root_);
    } catch (const std::exception&) {
      refuse("Available disk space could not be read.");
    }
    if (available < static_cast<std::uint64_t>(2 * identity.status.st_size + spareBytes))
      refuse("Compression deferred: not enough temporary disk space.");
  }

  fs::path journalPath() const { return root_ / canonicalCompressionFolderName / (Uuid::random().text() + ".jsonl"); }

  std::int64_t commit(const fs::path& file, const std::string& name, const Identity& before) {
    if (regularIdentity(file) != before) refuse("Transcript changed. Retry compression later.");
    if (!journal_) refuse("Compression receipt is unavailable.");
    CleanupJournal& journal = *journal_;
    const fs::path copy = compressedCopyBeside(file);
    struct Removal {
      const fs::path& path;
      ~Removal() { ::unlink(path.c_str()); }
    } removal{copy};
    throwIfCancelled(context_.stop);
    options_.compression->writeCompressedCopy(file, copy, context_.stop);

    const Identity written = regularIdentity(copy);
    const std::int64_t extents = options_.compression->compressedExtents(copy);
    const std::int64_t after = static_cast<std::int64_t>(written.status.st_blocks) - extents;
    const auto original = static_cast<std::int64_t>(before.status.st_blocks);
    if (extents == 0 || written.status.st_nlink != 1 || after >= original) return 0;

    if (!hasSameAttributes(written.status, before.status) || !sameContent(file, copy, context_.stop) ||
        regularIdentity(file) != before)
      refuse("Canonical compression verification failed. The original was kept.");
    throwIfCancelled(context_.stop);
    syncFile(FileDescriptor::open(copy, O_RDONLY | O_NOFOLLOW), copy);
    journal.append({{"afterAllocatedBytes", after * sector},
                    {"beforeAllocatedBytes", original * sector},
                    {"file", name},
                    {"state", "verified"}});
    if (regularIdentity(file) != before) refuse("Canonical transcript changed before replacement. Original kept.");
    if (::rename(copy.c_str(), file.c_str()) != 0) refuse("Could not commit compressed transcript. Original kept.");
    journal.append({{"file", name}, {"state", "complete"}});
    return (original - after) * sector;
  }

  const fs::path& root_;
  std::int64_t maximum_;
  const CleanupContext& context_;
  const CanonicalCompressionOptions& options_;
  CanonicalCompressionCheckpoint& checkpoint_;
  std::optional<CleanupJournal> journal_;
  CanonicalCompressionResult result_;
};

}  // namespace

bool isCanonicalCompressionDue(bool automatic, bool blocked, double firstQuietSeconds, double secondQuietSeconds,
                               double thirdQuietSeconds) {
  return automatic && !blocked && firstQuietSeconds >= 300.0 && secondQuietSeconds >= 300.0 &&
         thirdQuietSeconds >= 60.0;
}

CanonicalCompressionResult compressCanonicalTranscripts(const fs::path& store, std::int64_t maximumAttempts,
                                                        const CleanupContext& context,
                                                        const CanonicalCompressionOptions& options) {
  const fs::path root = fs::weakly_canonical(fs::absolute(store));
  requirePlainFolder(root);
  if (!entryIsPresent(root / "transcripts")) return {};
  requirePlainFolder(root / "transcripts");

  const auto claim = claimStorageMaintenance(root, "canonical-compression");
  if (!claim) refuse("Storage maintenance is active. Retry when idle.");
  removeWhatKilledPassesLeft(root);
  fs::create_directories(root / "agent-imports");
  requirePlainFolder(root / "agent-imports");
  const auto lease = AgentCollectionLease::acquire(root / "agent-imports");
  if (entryIsPresent(root / "search/index.lock")) refuse("Indexing is active. Retry when idle.");
  checkNoActiveReaders(root);
  refuseWhileRecording(root);
  const fs::path folder = root / canonicalCompressionFolderName;
  fs::create_directories(folder);
  requirePlainFolder(folder);
  fs::permissions(folder, fs::perms::owner_all);

  auto checkpoint = loadCheckpoint(folder / checkpointName);
  const auto names = canonicalNames(root / "transcripts");
  std::erase_if(checkpoint.checked, [&](const auto& entry) { return !std::ranges::binary_search(names, entry.first); });

  CompressionPass pass(root, maximumAttempts, context, options, checkpoint);
  try {
    for (const auto& name : names) {
      if (!pass.visit(name)) break;
    }
  } catch (const Cancelled&) {
    pass.result().interrupted = true;
  } catch (const std::exception& error) {
    pass.result().errors = {error.what()};
  }
  checkpoint.version = 1;
  // Compact, as it always was outside this library; the pretty form of earlier versions still reads.
  writeFileAtomically(folder / checkpointName, json::encode(checkpoint));
  pass.closeJournal();
  return pass.result();
}

}  // namespace tessaryn
