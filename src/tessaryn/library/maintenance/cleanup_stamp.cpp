#include "tessaryn/library/maintenance/cleanup_stamp.hpp"

#include <sys/stat.h>

#include <string_view>
#include <system_error>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/os/file_error.hpp"

namespace tessaryn {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view outsideMessage = "Cleanup path is outside its allowed folder.";
constexpr std::string_view symlinkMessage = "Cleanup does not follow symlinks.";
constexpr std::string_view typeMessage = "Cleanup file is unavailable or has an unsupported type.";
constexpr std::int64_t allocationUnit = 512;

// The path split on "/" with empty pieces left out.
std::vector<std::string> piecesOf(const std::string& path) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (end > start) pieces.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

fs::path absolutePathOf(const std::vector<std::string>& pieces) {
  fs::path path("/");
  for (const auto& piece : pieces) path /= piece;
  return path;
}

// The pieces of `item` below `root`, or a refusal when it does not lie strictly below it. The test
// is by whole components, so "/a/bc" is never below "/a/b".
std::vector<std::string> piecesBelowRoot(const fs::path& item, const fs::path& root) {
  if (!item.is_absolute() || !root.is_absolute()) throw TessarynError::configuration(std::string(outsideMessage));
  const auto itemPieces = piecesOf(item.string());
  const auto rootPieces = piecesOf(root.string());
  for (const auto& piece : itemPieces) {
    if (piece == "." || piece == "..") throw TessarynError::configuration(std::string(outsideMessage));
  }
  if (itemPieces.size() <= rootPieces.size()) throw TessarynError::configuration(std::string(outsideMessage));
  for (std::size_t index = 0; index < rootPieces.size(); ++index) {
    if (itemPieces[index] != rootPieces[index]) throw TessarynError::configuration(std::string(outsideMessage));
  }
  return {itemPieces.begin() + static_cast<std::ptrdiff_t>(rootPieces.size()), itemPieces.end()};
}

struct stat linkStatus(const fs::path& path) {
  struct stat status{};
  if (::lstat(path.c_str(), &status) != 0) throwFileError("lstat", path);
  return status;
}

void refuseLinksOnTheWay(const fs::path& root, const std::vector<std::string>& below) {
  fs::path current = root;
  for (const auto& piece : below) {
    current /= piece;
    if (S_ISLNK(linkStatus(current).st_mode)) throw TessarynError::configuration(std::string(symlinkMessage));
  }
}

bool hasType(const struct stat& status, CleanupItemType type) {
  return type == CleanupItemType::directory ? S_ISDIR(status.st_mode) : S_ISREG(status.st_mode);
}

Date modificationDateOf(const struct stat& status) {
  return Date::fromSecondsSince1970(static_cast<double>(status.st_mtim.tv_sec) +
                                    static_cast<double>(status.st_mtim.tv_nsec) / 1e9);
}

std::map<std::string, std::vector<CleanupStamp>> groupedBy(const std::vector<CleanupStamp>& stamps,
                                                           std::string (CleanupStamp::*key)() const) {
  std::map<std::string, std::vector<CleanupStamp>> groups;
  for (const auto& stamp : stamps) groups[(stamp.*key)()].push_back(stamp);
  return groups;
}

}  // namespace

CleanupStamp CleanupStamp::take(const fs::path& item, const fs::path& root, CleanupItemType type,
                                ComponentCheck check) {
  const auto below = piecesBelowRoot(item, root);
  const fs::path normalisedRoot = absolutePathOf(piecesOf(root.string()));
  fs::path normalisedItem = normalisedRoot;
  for (const auto& piece : below) normalisedItem /= piece;

  if (check == ComponentCheck::everyComponent) refuseLinksOnTheWay(normalisedRoot, below);
  const struct stat status = linkStatus(normalisedItem);
  if (!hasType(status, type)) throw TessarynError::configuration(std::string(typeMessage));

  CleanupStamp stamp;
  stamp.path = normalisedItem.string();
  stamp.device = static_cast<std::uint64_t>(status.st_dev);
  stamp.inode = static_cast<std::uint64_t>(status.st_ino);
  stamp.bytes = static_cast<std::int64_t>(status.st_size);
  stamp.modified = modificationDateOf(status);
  stamp.permissions = static_cast<int>(status.st_mode & 07777);
  stamp.links = static_cast<int>(status.st_nlink);
  stamp.allocated = static_cast<std::int64_t>(status.st_blocks) * allocationUnit;
  stamp.directory = type == CleanupItemType::directory;
  return stamp;
}

bool CleanupStamp::isSameFile(const CleanupStamp& other) const {
  return path == other.path && device == other.device && inode == other.inode && bytes == other.bytes &&
         modified == other.modified && permissions == other.permissions && directory == other.directory;
}

std::string CleanupStamp::inodeKey() const { return std::to_string(device) + ":" + std::to_string(inode); }

std::string CleanupStamp::sizeKey() const {
  return std::to_string(device) + ":" + std::to_string(bytes) + ":" + std::to_string(permissions);
}

fs::path canonicalCleanupRoot(const fs::path& storePath) {
  return fs::weakly_canonical(fs::absolute(storePath).lexically_normal());
}

std::map<std::string, std::vector<CleanupStamp>> groupedByInode(const std::vector<CleanupStamp>& stamps) {
  return groupedBy(stamps, &CleanupStamp::inodeKey);
}

std::map<std::string, std::vector<CleanupStamp>> groupedBySizeKey(const std::vector<CleanupStamp>& stamps) {
  return groupedBy(stamps, &CleanupStamp::sizeKey);
}

std::string rootRelativePath(const CleanupStamp& stamp, const fs::path& root) {
  const std::string prefix = absolutePathOf(piecesOf(root.string())).string();
  const std::size_t skip = prefix == "/" ? 1 : prefix.size() + 1;
  return stamp.path.size() > skip ? stamp.path.substr(skip) : std::string();
}

}  // namespace tessaryn
