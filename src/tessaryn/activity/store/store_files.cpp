#include "tessaryn/activity/store/store_files.hpp"

#include <sys/stat.h>

#include "tessaryn/activity/store/activity_store.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/os/atomic_write.hpp"
#include "tessaryn/foundation/os/bounded_read.hpp"
#include "tessaryn/foundation/os/path_components.hpp"
#include "tessaryn/foundation/os/private_folders.hpp"

namespace tessaryn {
namespace {

constexpr mode_t privateFileMode = 0600;

bool hasParentStep(const std::filesystem::path& path) {
  for (const auto& component : path) {
    if (component == "..") return true;
  }
  return false;
}

void requireAbsoluteWithoutParentSteps(const std::filesystem::path& path) {
  if (!path.native().starts_with('/') || hasParentStep(path)) {
    throw TessarynError::configuration("Activity needs an absolute local folder.");
  }
}

// "/a/b/" and "/a/./b" name "/a/b"; a trailing slash would make lstat(2) follow a link at "b".
std::filesystem::path plainForm(const std::filesystem::path& path) {
  std::filesystem::path plain = path.lexically_normal();
  if (!plain.has_filename() && plain != plain.root_path()) plain = plain.parent_path();
  return plain;
}

// The type and link count of the item at `path`, as lstat(2) sees it. An item that is missing or
// cannot be examined is passed over: the operation itself reports what is wrong with it.
bool examine(const std::filesystem::path& path, FileType& type, std::uint64_t& linkCount) {
  struct stat status{};
  if (::lstat(path.c_str(), &status) != 0) return false;
  type = fileTypeOf(status.st_mode);
  linkCount = status.st_nlink;
  return true;
}

}  // namespace

namespace ActivityStoreFiles {

bool hasItemAt(const std::filesystem::path& path) {
  struct stat status{};
  return ::lstat(path.c_str(), &status) == 0;
}

void requireNoLink(FileType type) {
  if (type == FileType::symbolicLink) {
    throw TessarynError::configuration("Activity paths must not contain symbolic links.");
  }
}

void requireUnsharedItem(FileType type, std::uint64_t linkCount) {
  requireNoLink(type);
  if (type == FileType::regular && linkCount > 1) {
    throw TessarynError::configuration("Activity files must not share hard links.");
  }
}

std::string readTestedFile(const std::filesystem::path& path) {
  try {
    return readRegularFile(path, static_cast<std::size_t>(ActivityStore::maximumRecordBytes), LinkPolicy::refuse);
  } catch (const FileReadRefused& refused) {
    if (refused.reason() == FileReadRefused::Reason::tooLarge) {
      throw TessarynError::configuration("Activity record is too large.");
    }
    if (refused.reason() == FileReadRefused::Reason::symbolicLink) requireNoLink(FileType::symbolicLink);
    throw;
  }
}

void replaceTestedFile(const std::filesystem::path& path, std::string_view bytes) {
  createPrivateFolders(folderOf(path));
  writeFileAtomically(path, bytes, {.mode = privateFileMode, .sync = true});
}

}  // namespace ActivityStoreFiles

void ActivityStore::checkPath(const std::filesystem::path& path) {
  requireAbsoluteWithoutParentSteps(path);
  const std::filesystem::path full = plainForm(path);
  const std::filesystem::path top = full.root_path();
  if (full == top) return;
  FileType type = FileType::other;
  std::uint64_t linkCount = 0;
  if (examine(full, type, linkCount)) ActivityStoreFiles::requireUnsharedItem(type, linkCount);
  for (auto folder = full.parent_path(); folder != top; folder = folder.parent_path()) {
    if (examine(folder, type, linkCount)) ActivityStoreFiles::requireNoLink(type);
  }
}

std::string ActivityStore::readRecord(const std::filesystem::path& path) {
  checkPath(path);
  return ActivityStoreFiles::readTestedFile(path);
}

void ActivityStore::writeAtomically(std::string_view bytes, const std::filesystem::path& path) {
  checkPath(path);
  ActivityStoreFiles::replaceTestedFile(path, bytes);
}

}  // namespace tessaryn
