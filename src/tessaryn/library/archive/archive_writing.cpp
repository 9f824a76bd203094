// Belongs to raw_source_archive.hpp: the compression of a source, the verification of copies and their writing.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/little_endian.hpp"
#include "tessaryn/foundation/lzfse/lzfse.hpp"
#include "tessaryn/foundation/os/entry_lookup.hpp"
#include "tessaryn/foundation/os/exclusive_create.hpp"
#include "tessaryn/foundation/os/file_error.hpp"
#include "tessaryn/foundation/os/move_without_replacing.hpp"
#include "tessaryn/library/archive/archive_file.hpp"
#include "tessaryn/library/archive/chat_folder_builds.hpp"
#include "tessaryn/library/archive/raw_source_archive.hpp"

namespace tessaryn::RawSourceArchive {
namespace {

constexpr std::string_view endMarker{"\0\0\0\0\0\0\0\0", 8};

void requireStamp(const std::filesystem::path& source, const Stamp& expected) {
  if (stamp(source) != expected) throw archiveVerificationFailed();
}

void removeFile(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0) throwFileError("unlink", path);
}

// The removal of the plain original is the one irreversible step: the archive and the name that
// holds it must be on disk first.
void removeVerifiedOriginal(const std::filesystem::path& source, const std::filesystem::path& archive,
                            const Stamp& expected) {
  const FileDescriptor written = FileDescriptor::open(archive, O_RDONLY | O_NOFOLLOW);
  syncFile(written, archive);
  syncFolder(source.parent_path());
  requireStamp(source, expected);
  removeFile(source);
  syncFolder(source.parent_path());
}

void appendFrame(std::string& out, std::string_view chunk) {
  const std::string compressed = lzfseEncode(chunk);
  appendLittleEndian32(out, static_cast<std::uint32_t>(chunk.size()));
  appendLittleEndian32(out, static_cast<std::uint32_t>(compressed.size()));
  out += compressed;
}

// Writes the archive of `source` into the open temporary file, frame by frame, and syncs it.
void writeArchive(const std::filesystem::path& source, const FileDescriptor& target,
                  const std::filesystem::path& targetPath, const std::stop_token& stop) {
  writeAll(target, header, targetPath);
  ArchiveFile plain(source);
  for (;;) {
    throwIfCancelled(stop);
    const std::string chunk = plain.readUpTo(maximumRawLength);
    if (chunk.empty()) break;
    std::string frame;
    appendFrame(frame, chunk);
    writeAll(target, frame, targetPath);
  }
  writeAll(target, endMarker, targetPath);
  syncFile(target, targetPath);
}

std::int64_t sizeOf(const FileDescriptor& file, const std::filesystem::path& path) {
  return static_cast<std::int64_t>(statusOf(file, path).st_size);
}

// The temporary archive of one `compress` call, removed unless it was moved into place.
class TemporaryArchive {
 public:
  explicit TemporaryArchive(const std::filesystem::path& folder)
      : path_(folder / ChatFolderBuilds::newName(ChatFolderBuilds::Build::compressedArchive)),
        file_(createFileExclusively(path_)) {}
  ~TemporaryArchive() {
    file_.reset();
    if (!moved_) ::unlink(path_.c_str());
  }
  TemporaryArchive(const TemporaryArchive&) = delete;
  TemporaryArchive& operator=(const TemporaryArchive&) = delete;

  const std::filesystem::path& path() const { return path_; }
  const FileDescriptor& file() const { return file_; }
  void moveTo(const std::filesystem::path& target) {
    moveWithoutReplacing(path_, target);
    moved_ = true;
  }

 private:
  std::filesystem::path path_;
  FileDescriptor file_;
  bool moved_ = false;
};

// Compares the rest of an open copy with the stored bytes handed to it, piece by piece.
void requireNext(ArchiveFile& copy, std::string_view expected) {
  if (copy.readExactly(expected.size()) != expected) throw archiveVerificationFailed();
}

void verifyPlainCopies(const std::filesystem::path& copy, const std::filesystem::path& storedCopy,
                       const std::stop_token& stop) {
  ArchiveFile copied(copy);
  ArchiveFile stored(storedCopy);
  for (;;) {
    throwIfCancelled(stop);
    const std::string chunk = stored.readUpTo(maximumRawLength);
    if (chunk.empty()) break;
    requireNext(copied, chunk);
  }
  copied.requireEnd();
}

void verifyArchiveCopies(const std::filesystem::path& copy, const std::filesystem::path& storedCopy,
                         const std::stop_token& stop) {
  ArchiveFile copied(copy);
  requireNext(copied, header);
  forEachFrame(storedCopy, [&](std::uint32_t, std::string_view frame) { requireNext(copied, frame); }, stop);
  requireNext(copied, endMarker);
  copied.requireEnd();
}

// Compares content with `bytes` as it streams out, so only one chunk is held beside them.
bool contentEquals(const std::filesystem::path& storedCopy, std::string_view bytes, const std::stop_token& stop) {
  std::size_t offset = 0;
  bool equal = true;
  readStoredContent(
      storedCopy,
      [&](std::string_view chunk) {
        if (!equal) return;
        equal = bytes.substr(offset, chunk.size()) == chunk;
        offset += chunk.size();
      },
      stop);
  return equal && offset == bytes.size();
}

}  // namespace

Stamp stamp(const std::filesystem::path& plainFile) {
  requireUnredirectedItem(plainFile, ItemType::regularFile);
  struct stat status{};
  if (::lstat(plainFile.c_str(), &status) != 0) throwFileError("lstat", plainFile);
  constexpr std::int64_t nanosecondsPerSecond = 1'000'000'000;
  return {.size = static_cast<std::int64_t>(status.st_size),
          .inode = static_cast<std::uint64_t>(status.st_ino),
          .modifiedNanoseconds =
              static_cast<std::int64_t>(status.st_mtim.tv_sec) * nanosecondsPerSecond + status.st_mtim.tv_nsec};
}

bool compress(const std::filesystem::path& source, const std::stop_token& stop) {
  requireUnredirectedItem(source, ItemType::regularFile);
  const Stamp original = stamp(source);
  const std::filesystem::path archive = archiveLocation(source);
  if (entryIsPresent(archive)) {
    // Left by an earlier call that failed after the move: the archive only has to prove itself again.
    verifyArchive(archive, source, stop);
    removeVerifiedOriginal(source, archive, original);
    return true;
  }

  TemporaryArchive temporary(source.parent_path());
  writeArchive(source, temporary.file(), temporary.path(), stop);
  requireStamp(source, original);
  if (sizeOf(temporary.file(), temporary.path()) >= original.size) return false;
  verifyArchive(temporary.path(), source, stop);
  requireStamp(source, original);
  temporary.moveTo(archive);
  verifyArchive(archive, source, stop);
  removeVerifiedOriginal(source, archive, original);
  return true;
}

void verifyArchive(const std::filesystem::path& archive, const std::filesystem::path& plainFile,
                   const std::stop_token& stop) {
  ArchiveFile plain(plainFile);
  readChunks(archive, [&](std::string_view chunk) { requireNext(plain, chunk); }, stop);
  plain.requireEnd();
}

void verifyCopy(const std::filesystem::path& copy, const std::filesystem::path& storedCopy,
                const std::stop_token& stop) {
  const bool plainCopy = isPlainCopy(copy);
  const bool plainStored = isPlainCopy(storedCopy);
  if (plainCopy && !plainStored) return verifyArchive(storedCopy, copy, stop);
  if (!plainCopy && plainStored) return verifyArchive(copy, storedCopy, stop);
  if (plainCopy) return verifyPlainCopies(copy, storedCopy, stop);
  verifyArchiveCopies(copy, storedCopy, stop);
}

void copyStoredForm(const std::filesystem::path& storedCopy, const FileDescriptor& target,
                    const std::filesystem::path& targetPath, const std::stop_token& stop) {
  if (isPlainCopy(storedCopy)) {
    readStoredContent(storedCopy, [&](std::string_view chunk) { writeAll(target, chunk, targetPath); }, stop);
    return;
  }
  writeAll(target, header, targetPath);
  forEachFrame(storedCopy, [&](std::uint32_t, std::string_view frame) { writeAll(target, frame, targetPath); }, stop);
  writeAll(target, endMarker, targetPath);
}

bool storedCopyMatches(const std::filesystem::path& source, std::string_view bytes, const std::stop_token& stop) {
  if (!hasStoredCopy(source)) {
    if (const auto digest = retiredDigest(source)) return sha256(bytes) == *digest;
  }
  const std::filesystem::path storedCopy = storedCopyLocation(source);
  if (contentLength(storedCopy) != bytes.size()) return false;
  return contentEquals(storedCopy, bytes, stop);
}

void writeFrameCount(std::uint32_t count, const std::filesystem::path& frames) {
  if (count < 1 || count > maximumFolderFrames) throw archiveVerificationFailed();
  std::string bytes;
  appendLittleEndian32(bytes, count);
  writeNewFile(frames / "frame-count", bytes);
}

}  // namespace tessaryn::RawSourceArchive
