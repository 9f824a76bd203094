#include "tessaryn/library/maintenance/compression/transparent_compression.hpp"

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/os/exclusive_create.hpp"
#include "tessaryn/foundation/os/file_descriptor.hpp"
#include "tessaryn/foundation/os/file_error.hpp"

namespace tessaryn {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t chunkBytes = 1'048'576;
constexpr std::size_t extentsPerCall = 256;

bool isOnBtrfs(const FileDescriptor& file) {
  struct statfs volume{};
  return ::fstatfs(file.get(), &volume) == 0 && static_cast<unsigned long>(volume.f_type) == BTRFS_SUPER_MAGIC;
}

void askForCompression(const FileDescriptor& file) {
  int flags = 0;
  if (::ioctl(file.get(), FS_IOC_GETFLAGS, &flags) != 0) return;
  flags |= FS_COMPR_FL;
  // A refusal only means the copy is not compressed, which the extents will show.
  ::ioctl(file.get(), FS_IOC_SETFLAGS, &flags);
}

void copyBytes(const FileDescriptor& from, const fs::path& source, const FileDescriptor& to, const fs::path& copy,
               const std::stop_token& stop) {
  std::vector<char> buffer(chunkBytes);
  while (true) {
    throwIfCancelled(stop);
    const ssize_t got = ::read(from.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throwFileError("read", source);
    if (got == 0) break;
    writeAll(to, {buffer.data(), static_cast<std::size_t>(got)}, copy);
  }
}

void takeAttributes(const FileDescriptor& copy, const fs::path& path, const struct stat& source) {
  if (::fchmod(copy.get(), source.st_mode & 07777) != 0) throwFileError("fchmod", path);
  if (::fchown(copy.get(), source.st_uid, source.st_gid) != 0) throwFileError("fchown", path);
  const struct timespec times[2] = {source.st_atim, source.st_mtim};
  if (::futimens(copy.get(), times) != 0) throwFileError("futimens", path);
}

class BtrfsCompression final : public TransparentCompression {
 public:
  void writeCompressedCopy(const fs::path& source, const fs::path& copy, const std::stop_token& stop) const override {
    const FileDescriptor from = FileDescriptor::open(source, O_RDONLY | O_NOFOLLOW);
    const struct stat status = statusOf(from, source);
    FileDescriptor to = createFileExclusively(copy, 0600);
    if (isOnBtrfs(to)) {
      askForCompression(to);
      copyBytes(from, source, to, copy, stop);
    }
    syncFile(to, copy);
    takeAttributes(to, copy, status);
    to.close(copy);
  }

  std::int64_t compressedExtents(const fs::path& file) const override {
    const FileDescriptor item = FileDescriptor::tryOpen(file, O_RDONLY | O_NOFOLLOW);
    if (!item.isValid()) return 0;
    std::vector<char> request(sizeof(struct fiemap) + extentsPerCall * sizeof(struct fiemap_extent));
    auto* map = reinterpret_cast<struct fiemap*>(request.data());
    std::int64_t compressed = 0;
    std::uint64_t start = 0;
    while (true) {
      std::fill(request.begin(), request.end(), 0);
      map->fm_start = start;
      map->fm_length = FIEMAP_MAX_OFFSET - start;
      map->fm_flags = FIEMAP_FLAG_SYNC;
      map->fm_extent_count = extentsPerCall;
      if (::ioctl(item.get(), FS_IOC_FIEMAP, map) != 0 || map->fm_mapped_extents == 0) return compressed;
      const struct fiemap_extent* last = nullptr;
      for (std::uint32_t index = 0; index < map->fm_mapped_extents; ++index) {
        last = &map->fm_extents[index];
        if (last->fe_flags & FIEMAP_EXTENT_ENCODED) ++compressed;
      }
      if (last->fe_flags & FIEMAP_EXTENT_LAST) return compressed;
      start = last->fe_logical + last->fe_length;
    }
  }
};

}  // namespace

const TransparentCompression& systemTransparentCompression() {
  static const BtrfsCompression compression;
  return compression;
}

}  // namespace tessaryn
