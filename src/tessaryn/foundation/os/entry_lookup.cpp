#include "tessaryn/foundation/os/entry_lookup.hpp"

#include <fcntl.h>

#include <cerrno>

#include "tessaryn/foundation/os/file_error.hpp"

namespace tessaryn {
namespace {

// fstatat(2) with `flags`; a name that leads nowhere is no entry, any other failure is thrown.
std::optional<struct stat> propertiesIfPresent(const std::filesystem::path& path, int flags, const char* operation) {
  struct stat properties{};
  if (::fstatat(AT_FDCWD, path.c_str(), &properties, flags) == 0) return properties;
  const int error = errno;
  if (error == ENOENT || error == ENOTDIR) return std::nullopt;
  throwFileError(operation, path, error);
}

}  // namespace

std::optional<struct stat> lstatIfPresent(const std::filesystem::path& path) {
  return propertiesIfPresent(path, AT_SYMLINK_NOFOLLOW, "lstat");
}

bool entryIsPresent(const std::filesystem::path& path) { return lstatIfPresent(path).has_value(); }

std::optional<struct stat> statIfPresent(const std::filesystem::path& path) {
  return propertiesIfPresent(path, 0, "stat");
}

}  // namespace tessaryn
