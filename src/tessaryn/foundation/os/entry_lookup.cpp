#include "tessaryn/foundation/os/entry_lookup.hpp"

#include <cerrno>

#include "tessaryn/foundation/os/file_error.hpp"

namespace tessaryn {

std::optional<struct stat> lstatIfPresent(const std::filesystem::path& path) {
  struct stat properties{};
  if (::lstat(path.c_str(), &properties) == 0) return properties;
  const int error = errno;
  if (error == ENOENT || error == ENOTDIR) return std::nullopt;
  throwFileError("lstat", path, error);
}

bool entryIsPresent(const std::filesystem::path& path) { return lstatIfPresent(path).has_value(); }

}  // namespace tessaryn
