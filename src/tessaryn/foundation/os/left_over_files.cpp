#include "tessaryn/foundation/os/left_over_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/foundation/os/file_descriptor.hpp"

namespace tessaryn {
namespace {

struct FolderStreamCloser {
  void operator()(DIR* stream) const { ::closedir(stream); }
};
using FolderStream = std::unique_ptr<DIR, FolderStreamCloser>;

// The listing of an open folder, which takes the descriptor over; nothing when it cannot be listed.
FolderStream listingOf(FileDescriptor folder) {
  if (!folder) return nullptr;
  FolderStream stream(::fdopendir(folder.get()));
  if (stream) folder.release();
  return stream;
}

// Calls `body` with each entry of the listing but "." and "..". The entries are read by name from
// the open folder, never by path, so a path that changes meanwhile misleads nothing.
template <typename Body>
void forEachEntry(const FolderStream& stream, const Body& body) {
  if (!stream) return;
  while (const dirent* entry = ::readdir(stream.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") body(*entry, name);
  }
}

bool isRegularFileIn(int folder, const char* name) {
  struct stat status{};
  return ::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode);
}

bool removeFileIn(int folder, const char* name) {
  return isRegularFileIn(folder, name) && ::unlinkat(folder, name, 0) == 0;
}

// The names in a folder, or nothing when any entry is not a regular file: such a folder is not one
// that the sweep's caller builds.
std::optional<std::vector<std::string>> onlyRegularFiles(const FolderStream& stream) {
  std::vector<std::string> names;
  bool onlyFiles = static_cast<bool>(stream);
  forEachEntry(stream, [&](const dirent& entry, std::string_view name) {
    if (!onlyFiles) return;
    onlyFiles = isRegularFileIn(::dirfd(stream.get()), entry.d_name);
    names.emplace_back(name);
  });
  if (!onlyFiles) return std::nullopt;
  return names;
}

// A link in place of the folder, or an entry swapped for one since it was listed, fails to open.
FileDescriptor folderIn(int folder, const char* name) {
  return FileDescriptor(::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool removeFolderOfFilesIn(int folder, const char* name) {
  const FolderStream stream = listingOf(folderIn(folder, name));
  const auto files = onlyRegularFiles(stream);
  if (!files) return false;
  for (const std::string& file : *files) {
    if (::unlinkat(::dirfd(stream.get()), file.c_str(), 0) != 0) return false;
  }
  return ::unlinkat(folder, name, AT_REMOVEDIR) == 0;
}

bool removeLeftOver(int folder, const char* name, LeftOver kind) {
  switch (kind) {
    case LeftOver::none:
      return false;
    case LeftOver::file:
      return removeFileIn(folder, name);
    case LeftOver::folderOfFiles:
      return removeFolderOfFilesIn(folder, name);
  }
  return false;
}

SweptFolder sweepListing(const FolderStream& stream, const LeftOverTest& classify) {
  SweptFolder swept;
  forEachEntry(stream, [&](const dirent& entry, std::string_view name) {
    const bool removed = removeLeftOver(::dirfd(stream.get()), entry.d_name, classify(name));
    (removed ? swept.removed : swept.remaining).emplace_back(name);
  });
  return swept;
}

void removeFromListing(const FolderStream& stream, const EntryNameTest& isLeftOver) {
  forEachEntry(stream, [&](const dirent& entry, std::string_view name) {
    if (isLeftOver(name)) removeFileIn(::dirfd(stream.get()), entry.d_name);
  });
}

FileDescriptor subfolderOf(const FolderStream& stream, const dirent& entry) {
  const bool mayBeFolder = entry.d_type == DT_DIR || entry.d_type == DT_UNKNOWN;
  if (!mayBeFolder) return {};
  return folderIn(::dirfd(stream.get()), entry.d_name);
}

// The folder at `folder`, a link there followed as a listing of the path would.
FolderStream listingOf(const std::filesystem::path& folder) {
  return listingOf(FileDescriptor::tryOpen(folder, O_RDONLY | O_DIRECTORY));
}

}  // namespace

void removeLeftOverFiles(const std::filesystem::path& folder, const EntryNameTest& isLeftOver) {
  removeFromListing(listingOf(folder), isLeftOver);
}

void sweepSubfolders(const std::filesystem::path& folder, const EntryNameTest& isSubfolder,
                     const LeftOverTest& classify, const std::function<void(const SweptFolder&)>& swept) {
  const FolderStream stream = listingOf(folder);
  forEachEntry(stream, [&](const dirent& entry, std::string_view name) {
    if (!isSubfolder(name)) return;
    const FolderStream subfolder = listingOf(subfolderOf(stream, entry));
    if (!subfolder) return;
    SweptFolder result = sweepListing(subfolder, classify);
    result.path = folder / name;
    if (swept) swept(result);
  });
}

}  // namespace tessaryn
