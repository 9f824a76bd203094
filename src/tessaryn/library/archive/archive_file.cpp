#include "tessaryn/library/archive/archive_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "tessaryn/foundation/os/file_error.hpp"
#include "tessaryn/library/archive/raw_source_archive.hpp"

namespace tessaryn::RawSourceArchive {

ArchiveFile::ArchiveFile(const std::filesystem::path& path) : path_(path) {
  requireUnredirectedItem(path, ItemType::regularFile);
  file_ = FileDescriptor::open(path, O_RDONLY | O_NOFOLLOW);
}

std::string ArchiveFile::readUpTo(std::size_t count) {
  std::string bytes(count, '\0');
  std::size_t filled = 0;
  while (filled < count) {
    const ssize_t got = ::read(file_.get(), bytes.data() + filled, count - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throwFileError("read", path_);
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

std::string ArchiveFile::readExactly(std::size_t count) {
  std::string bytes = readUpTo(count);
  if (bytes.size() != count) throw archiveVerificationFailed();
  return bytes;
}

void ArchiveFile::requireEnd() {
  if (!readUpTo(1).empty()) throw archiveVerificationFailed();
}

void ArchiveFile::skip(std::size_t count) {
  if (::lseek(file_.get(), static_cast<off_t>(count), SEEK_CUR) < 0) throwFileError("lseek", path_);
}

std::uint64_t ArchiveFile::size() const { return static_cast<std::uint64_t>(statusOf(file_, path_).st_size); }

}  // namespace tessaryn::RawSourceArchive
