#include "tessaryn/foundation/os/atomic_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "tessaryn/foundation/core/on_failure.hpp"
#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/foundation/os/file_descriptor.hpp"
#include "tessaryn/foundation/os/file_error.hpp"
#include "tessaryn/foundation/os/left_over_files.hpp"
#include "tessaryn/foundation/os/move_without_replacing.hpp"
#include "tessaryn/foundation/os/path_components.hpp"

namespace tessaryn {
namespace {

constexpr std::size_t longestFileName = 255;
constexpr std::string_view temporarySuffix = ".tmp";

// Cuts a file name to at most `limit` bytes without splitting a UTF-8 sequence.
std::string prefixOfName(const std::string& name, std::size_t limit) {
  if (name.size() <= limit) return name;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

// ".<name>.<uuid>.tmp": hidden, unique, and never taken for a file of the final kind.
std::filesystem::path temporaryPathFor(const std::filesystem::path& path) {
  const std::string unique = "." + Uuid::random().lowercaseText() + std::string(temporarySuffix);
  const std::string name = prefixOfName(path.filename().string(), longestFileName - 1 - unique.size());
  return folderOf(path) / ("." + name + unique);
}

FileDescriptor createTemporary(const std::filesystem::path& temporary, const AtomicWriteOptions& options) {
  const mode_t mode = options.mode.value_or(0666);
  FileDescriptor file = FileDescriptor::open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
  if (options.mode && ::fchmod(file.get(), *options.mode) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    throwFileError("fchmod", temporary, error);
  }
  return file;
}

// How the filled temporary takes its final name.
enum class Publish { replacing, withoutReplacing };

void fillAndPublish(FileDescriptor& file, const std::filesystem::path& temporary, const std::filesystem::path& path,
                    std::string_view bytes, bool sync, Publish publish) {
  writeAll(file, bytes, temporary);
  if (sync) syncFile(file, temporary);
  file.close(temporary);
  if (publish == Publish::withoutReplacing) {
    moveWithoutReplacing(temporary, path);
  } else if (::rename(temporary.c_str(), path.c_str()) != 0) {
    throwFileError("rename", path);
  }
}

void writeThroughTemporary(const std::filesystem::path& path, std::string_view bytes, const AtomicWriteOptions& options,
                           Publish publish) {
  if (!path.has_filename()) throwFileError("write", path, EISDIR);
  const auto temporary = temporaryPathFor(path);
  FileDescriptor file = createTemporary(temporary, options);
  {
    const OnFailure removeTemporary([&] {
      file.reset();
      ::unlink(temporary.c_str());
    });
    fillAndPublish(file, temporary, path, bytes, options.sync, publish);
  }
  if (options.sync) syncFolder(folderOf(path));
}

}  // namespace

bool isAtomicWriteTemporaryName(std::string_view fileName) {
  constexpr std::size_t uuidLength = 36;
  constexpr std::size_t unique = 1 + uuidLength + temporarySuffix.size();
  if (fileName.size() < 2 + unique || !fileName.starts_with('.') || !fileName.ends_with(temporarySuffix)) return false;
  const std::size_t dot = fileName.size() - unique;
  if (fileName[dot] != '.') return false;
  const std::string_view id = fileName.substr(dot + 1, uuidLength);
  const auto parsed = Uuid::parse(id);
  return parsed && parsed->lowercaseText() == id;
}

std::optional<std::string_view> atomicWriteTargetName(std::string_view fileName) {
  if (!isAtomicWriteTemporaryName(fileName)) return std::nullopt;
  constexpr std::size_t unique = std::string_view(".00000000-0000-0000-0000-000000000000.tmp").size();
  return fileName.substr(1, fileName.size() - 1 - unique);
}

void removeStaleAtomicWriteTemporaries(const std::filesystem::path& folder,
                                       const std::function<bool(std::string_view target)>& isOwnTarget) {
  removeLeftOverFiles(folder, [&](std::string_view name) {
    const auto target = atomicWriteTargetName(name);
    return target && isOwnTarget(*target);
  });
}

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, const AtomicWriteOptions& options) {
  writeThroughTemporary(path, bytes, options, Publish::replacing);
}

void writeNewFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                            const AtomicWriteOptions& options) {
  writeThroughTemporary(path, bytes, options, Publish::withoutReplacing);
}

}  // namespace tessaryn
