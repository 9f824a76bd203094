#include "tessaryn/foundation/os/exclusive_create.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "tessaryn/foundation/core/on_failure.hpp"
#include "tessaryn/foundation/os/file_error.hpp"
#include "tessaryn/foundation/os/path_components.hpp"

namespace tessaryn {

FileDescriptor createFileExclusively(const std::filesystem::path& path, mode_t mode) {
  FileDescriptor file = FileDescriptor::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
  // The umask may have narrowed the mode of the new file; the caller asked for this one.
  if (::fchmod(file.get(), mode) != 0) {
    const int error = errno;
    file.reset();
    ::unlink(path.c_str());
    throwFileError("fchmod", path, error);
  }
  return file;
}

void writeNewFile(const std::filesystem::path& path, std::string_view bytes, const NewFileOptions& options) {
  FileDescriptor file = createFileExclusively(path, options.mode);
  {
    const OnFailure removeFile([&] {
      file.reset();
      ::unlink(path.c_str());
    });
    writeAll(file, bytes, path);
    if (options.sync) syncFile(file, path);
    file.close(path);
  }
  if (options.sync) syncFolder(folderOf(path));
}

}  // namespace tessaryn
