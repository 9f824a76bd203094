#include "tessaryn/foundation/os/left_over_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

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

void removeFromListing(const FolderStream& stream, const EntryNameTest& isLeftOver) {
  forEachEntry(stream, [&](const dirent& entry, std::string_view name) {
    if (!isLeftOver(name)) return;
    const int folder = ::dirfd(stream.get());
    struct stat status{};
    if (::fstatat(folder, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode))
      ::unlinkat(folder, entry.d_name, 0);
  });
}

// A link to a folder, or an entry swapped for one since it was listed, fails to open here.
FileDescriptor subfolderOf(const FolderStream& stream, const dirent& entry) {
  const bool mayBeFolder = entry.d_type == DT_DIR || entry.d_type == DT_UNKNOWN;
  if (!mayBeFolder) return {};
  return FileDescriptor(::openat(::dirfd(stream.get()), entry.d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The folder at `folder`, a link there followed as a listing of the path would.
FolderStream listingOf(const std::filesystem::path& folder) {
  return listingOf(FileDescriptor::tryOpen(folder, O_RDONLY | O_DIRECTORY));
}

}  // namespace

void removeLeftOverFiles(const std::filesystem::path& folder, const EntryNameTest& isLeftOver) {
  removeFromListing(listingOf(folder), isLeftOver);
}

void removeLeftOverFilesInSubfolders(const std::filesystem::path& folder, const EntryNameTest& isSubfolder,
                                     const EntryNameTest& isLeftOver) {
  const FolderStream stream = listingOf(folder);
  forEachEntry(stream, [&](const dirent& entry, std::string_view name) {
    if (isSubfolder(name)) removeFromListing(listingOf(subfolderOf(stream, entry)), isLeftOver);
  });
}

}  // namespace tessaryn
