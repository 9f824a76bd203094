#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace tessaryn {

/// One open file descriptor, closed when the object ends. Every descriptor of ours is opened through
/// this type with O_CLOEXEC, so no child process ever inherits a file, a lock or a folder.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  /// Takes ownership of `descriptor`, which must already be close-on-exec.
  explicit FileDescriptor(int descriptor) noexcept : descriptor_(descriptor) {}
  ~FileDescriptor() { reset(); }

  FileDescriptor(FileDescriptor&& other) noexcept : descriptor_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  /// open(2) with O_CLOEXEC added to `flags`. Throws the file system's error naming `path`.
  static FileDescriptor open(const std::filesystem::path& path, int flags, mode_t mode = 0);
  /// The same, but a failure gives an invalid descriptor and leaves the reason in errno.
  static FileDescriptor tryOpen(const std::filesystem::path& path, int flags, mode_t mode = 0) noexcept;
  /// openat(2) of `name` inside the open folder `folder`, O_CLOEXEC added; invalid on failure, errno set.
  static FileDescriptor tryOpenAt(const FileDescriptor& folder, const char* name, int flags, mode_t mode = 0) noexcept;

  int get() const noexcept { return descriptor_; }
  bool isValid() const noexcept { return descriptor_ >= 0; }
  explicit operator bool() const noexcept { return isValid(); }
  /// Gives up ownership; the caller closes the returned descriptor.
  int release() noexcept;
  /// Closes the descriptor now, ignoring any error; the object is invalid afterwards.
  void reset() noexcept;
  /// Closes the descriptor now and throws the file system's error for `path` when close reports one
  /// (some file systems report a failed write only there).
  void close(const std::filesystem::path& path);

 private:
  int descriptor_ = -1;
};

/// The status of the open file; throws the file system's error for `path`.
struct stat statusOf(const FileDescriptor& file, const std::filesystem::path& path);

/// Writes every byte, retrying interrupted calls and short writes; throws the file system's error
/// for `path` (a full disk, a file size limit).
void writeAll(const FileDescriptor& file, std::string_view bytes, const std::filesystem::path& path);

/// fsync(2) of the open file; throws the file system's error for `path`.
void syncFile(const FileDescriptor& file, const std::filesystem::path& path);

/// fsync(2) of a folder, which makes the names created, renamed or removed in it durable.
void syncFolder(const std::filesystem::path& folder);

}  // namespace tessaryn
