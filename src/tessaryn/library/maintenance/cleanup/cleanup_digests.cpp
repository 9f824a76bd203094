#include "tessaryn/library/maintenance/cleanup/cleanup_digests.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/keyed_hash.hpp"
#include "tessaryn/foundation/core/on_failure.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/os/chunked_file_reader.hpp"
#include "tessaryn/foundation/os/file_error.hpp"
#include "tessaryn/library/archive/chat_folder_builds.hpp"
#include "tessaryn/library/archive/raw_source_archive.hpp"

namespace tessaryn {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t chunkBytes = 1'048'576;

CleanupItemType typeOf(const CleanupStamp& stamp) {
  return stamp.directory ? CleanupItemType::directory : CleanupItemType::regularFile;
}

std::string frameFileName(std::uint32_t index) {
  char name[32];
  std::snprintf(name, sizeof name, "%04u.frame", index);
  return name;
}

std::size_t entryCount(const fs::path& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
  return count;
}

void linkOrThrow(const fs::path& from, const fs::path& to) {
  if (::link(from.c_str(), to.c_str()) != 0) throwFileError("link", to);
}

}  // namespace

void verifyCleanupStamp(const CleanupStamp& stamp, const fs::path& root) {
  const auto fresh = CleanupStamp::take(stamp.path, root, typeOf(stamp));
  if (!fresh.isSameFile(stamp)) throw TessarynError::configuration("A reviewed file changed. Review cleanup again.");
}

std::uint64_t cleanupContentHash(const CleanupStamp& file, const fs::path& root, const std::stop_token& stop) {
  verifyCleanupStamp(file, root);
  ChunkedFileReader reader(file.path, file.bytes, chunkBytes);
  KeyedHash hash;
  while (true) {
    throwIfCancelled(stop);
    const std::string_view chunk = reader.next();
    if (chunk.empty()) break;
    hash.update(chunk);
  }
  verifyCleanupStamp(file, root);
  return hash.finish();
}

FramesDigest cleanupFramesHash(const CleanupStamp& folder, const fs::path& root, const std::stop_token& stop) {
  verifyCleanupStamp(folder, root);
  const fs::path path = folder.path;
  const std::uint32_t frames = RawSourceArchive::frameCount(path);
  if (entryCount(path) != static_cast<std::size_t>(frames) + 1)
    throw TessarynError::configuration("A shared revision contains unexpected files.");

  FramesDigest digest;
  digest.stamps.push_back(CleanupStamp::take(path / "frame-count", root, CleanupItemType::regularFile));
  KeyedHash hash;
  RawSourceArchive::forEachFrame(
      path,
      [&](std::uint32_t index, std::string_view frame) {
        hash.update(frame);
        digest.stamps.push_back(CleanupStamp::take(path / frameFileName(index), root, CleanupItemType::regularFile));
      },
      stop);
  verifyCleanupStamp(folder, root);
  digest.hash = hash.finish();
  return digest;
}

bool cleanupSameContent(const CleanupStamp& first, const CleanupStamp& second, const fs::path& root,
                        const std::stop_token& stop) {
  verifyCleanupStamp(first, root);
  verifyCleanupStamp(second, root);
  ChunkedFileReader one(first.path, first.bytes, chunkBytes);
  ChunkedFileReader other(second.path, second.bytes, chunkBytes);
  while (true) {
    throwIfCancelled(stop);
    const std::string_view left = one.next();
    const std::string_view right = other.next();
    if (left.size() != right.size() || std::memcmp(left.data(), right.data(), left.size()) != 0) return false;
    if (left.empty()) break;
  }
  verifyCleanupStamp(first, root);
  verifyCleanupStamp(second, root);
  return true;
}

void shareDuplicate(const CleanupStamp& duplicate, const CleanupStamp& primary, const fs::path& root,
                    const std::stop_token& stop) {
  if (!cleanupSameContent(duplicate, primary, root, stop))
    throw TessarynError::configuration("Files are no longer identical. Nothing was shared.");
  const fs::path path = duplicate.path;
  const fs::path folder = path.parent_path();
  const fs::path temporary = folder / ChatFolderBuilds::newName(ChatFolderBuilds::Build::sharedCopy);
  const fs::path recovery = folder / ChatFolderBuilds::newName(ChatFolderBuilds::Build::sharingRecovery);

  linkOrThrow(path, recovery);
  const OnFailure restore([&] {
    // The recovery link is the duplicate's only name while its own is gone, and redundant only
    // when the rename back finds that name taken: no lookup decides, so none can be wrong.
    if (::renameat2(AT_FDCWD, recovery.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0 && errno == EEXIST)
      ::unlink(recovery.c_str());
    ::unlink(temporary.c_str());  // nothing to undo when the temporary link was never made
  });
  linkOrThrow(primary.path, temporary);
  if (::rename(temporary.c_str(), path.c_str()) != 0) throwFileError("rename", path);
  if (::unlink(recovery.c_str()) != 0) throwFileError("unlink", recovery);
}

}  // namespace tessaryn
