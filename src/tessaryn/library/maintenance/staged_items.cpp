#include "tessaryn/library/maintenance/staged_items.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <set>
#include <string_view>

#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/foundation/json/coding.hpp"
#include "tessaryn/foundation/os/bounded_read.hpp"
#include "tessaryn/foundation/os/file_descriptor.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view stagingSuffix = ".staging";
constexpr std::string_view stagedRecordName = "staged.json";
constexpr std::size_t maximumRecordBytes = 65536;
constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;

// ".<uuid>.staging", the UUID in lower case: the only name an earlier build gave a staging folder.
bool isStagingName(std::string_view name) {
  if (!name.starts_with('.') || !name.ends_with(stagingSuffix)) return false;
  const std::string_view middle = name.substr(1, name.size() - 1 - stagingSuffix.size());
  const std::optional<Uuid> uuid = Uuid::parse(middle);
  return uuid && uuid->lowercaseText() == middle;
}

std::vector<std::string> entryNames(const FileDescriptor& folder) {
  std::vector<std::string> names;
  const int copy = ::dup(folder.get());
  if (copy < 0) return names;
  DIR* listing = ::fdopendir(copy);
  if (!listing) {
    ::close(copy);
    return names;
  }
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(listing);
  std::ranges::sort(names);
  return names;
}

bool isTaken(const FileDescriptor& folder, const std::string& name) {
  struct stat status{};
  return ::fstatat(folder.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

// The answers of a file system, or of a kernel, that has no no-replace rename.
bool isRefusedFlag(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

// Moves `name` from one open folder to another without replacing what the target holds; where the
// no-replace flag is refused, the move is made only while the name is free. The errno of a failure.
int moveBack(const FileDescriptor& staging, const FileDescriptor& folder, const std::string& name) {
  if (::renameat2(staging.get(), name.c_str(), folder.get(), name.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (!isRefusedFlag(errno)) return errno;
  if (isTaken(folder, name)) return EEXIST;
  return ::renameat(staging.get(), name.c_str(), folder.get(), name.c_str()) == 0 ? 0 : errno;
}

std::string keptSentence(const fs::path& staged, const fs::path& place, int error) {
  const std::string why = error == EEXIST ? "its place " + place.string() + " is taken"
                                          : "it could not go back to " + place.string() + ": " + std::strerror(error);
  return "Kept " + staged.string() + ", which an earlier version set aside on its way to the Trash, because " + why +
         ". Move it back or to the Trash yourself.";
}

// Puts back every item of the staging folder `name` inside `folder`, then removes the folder once
// it is empty.
void putBackStagingFolder(const fs::path& folderPath, const FileDescriptor& folder, const std::string& name,
                          std::vector<std::string>& kept) {
  const FileDescriptor staging = FileDescriptor::tryOpenAt(folder, name.c_str(), folderFlags);
  if (!staging) return;  // gone, or not a folder: nothing this build staged
  for (const std::string& item : entryNames(staging)) {
    const int error = moveBack(staging, folder, item);
    if (error != 0) kept.push_back(keptSentence(folderPath / name / item, folderPath / item, error));
  }
  ::unlinkat(folder.get(), name.c_str(), AT_REMOVEDIR);  // fails, and keeps it, while it holds an item
}

void putBackIn(const fs::path& folderPath, std::vector<std::string>& kept) {
  const FileDescriptor folder = FileDescriptor::tryOpen(folderPath, folderFlags);
  if (!folder) return;
  for (const std::string& name : entryNames(folder)) {
    if (isStagingName(name)) putBackStagingFolder(folderPath, folder, name, kept);
  }
}

std::optional<std::string> textAt(const json::Value& record, std::string_view key) {
  const json::Value* value = record.find(key);
  if (!value || !value->isString() || value->asString().empty()) return std::nullopt;
  return value->asString();
}

// The staging folder that the claim's record names, when the record reads and names one the way
// earlier builds wrote it: an item in a staging folder directly beside its own place.
std::optional<fs::path> recordedStagingFolder(const fs::path& record) {
  json::Value staged;
  try {
    staged = json::parse(readRegularFile(record, maximumRecordBytes, LinkPolicy::refuse));
  } catch (const json::DecodingError&) {
    return std::nullopt;
  }
  const std::optional<std::string> item = textAt(staged, "item");
  const std::optional<std::string> stagedAs = textAt(staged, "stagedAs");
  if (!item || !stagedAs) return std::nullopt;
  const fs::path itemPath(*item);
  const fs::path stagedPath(*stagedAs);
  const bool besideItsPlace = itemPath.is_absolute() && stagedPath.filename() == itemPath.filename() &&
                              stagedPath.parent_path().parent_path() == itemPath.parent_path() &&
                              isStagingName(stagedPath.parent_path().filename().string());
  if (!besideItsPlace) return std::nullopt;
  return stagedPath.parent_path();
}

bool entryIsGone(const fs::path& path) {
  struct stat status{};
  return ::lstat(path.c_str(), &status) != 0 && errno == ENOENT;
}

}  // namespace

std::vector<std::string> putBackStagedItems(const fs::path& claimFolder, const std::vector<fs::path>& folders) {
  std::vector<std::string> kept;
  const fs::path record = claimFolder / stagedRecordName;
  const bool hasRecord = !entryIsGone(record);
  bool recordRead = false;
  std::optional<fs::path> recorded;
  if (hasRecord) {
    try {
      recorded = recordedStagingFolder(record);
      recordRead = true;
    } catch (const std::exception& error) {
      kept.push_back("Kept " + record.string() +
                     ", the record of an item that an earlier version set aside: " + error.what());
    }
  }

  std::set<fs::path> seen;
  for (const fs::path& folder : folders) {
    if (seen.insert(folder).second) putBackIn(folder, kept);
  }
  // A record that names no staged item was written before its item moved. One naming a staging
  // folder that still stands keeps naming what is left in it, and one naming a folder this run does
  // not work in is left for the run that does.
  const bool recordedHere = recorded && seen.contains(recorded->parent_path());
  const bool recordIsDone = !recorded || (recordedHere && entryIsGone(*recorded));
  if (hasRecord && recordRead && recordIsDone) ::unlink(record.c_str());
  return kept;
}

std::vector<fs::path> libraryStagingFolders(const fs::path& root) {
  std::vector<fs::path> folders{root};
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(root, error)) {
    std::error_code kind;
    if (entry.is_directory(kind) && !entry.is_symlink(kind)) folders.push_back(entry.path());
  }
  for (const auto& entry : fs::directory_iterator(root / "agent-imports", error)) {
    std::error_code kind;
    if (entry.is_directory(kind) && !entry.is_symlink(kind)) folders.push_back(entry.path());
  }
  return folders;
}

}  // namespace tessaryn
