#include "tessaryn/foundation/os/process_executable_search.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace tessaryn {
namespace {

bool isExecutableFile(const std::filesystem::path& path) {
  // A program that cannot be looked at cannot be started either, so it is no candidate.
  struct stat status{};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  return ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::filesystem::path> findExecutable(std::string_view name,
                                                    std::span<const std::filesystem::path> folders) {
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  for (const auto& folder : folders) {
    auto candidate = folder / name;
    if (isExecutableFile(candidate)) return candidate;
  }
  return std::nullopt;
}

std::vector<std::filesystem::path> absoluteSearchFolders(std::string_view pathValue) {
  std::vector<std::filesystem::path> folders;
  std::size_t start = 0;
  for (;;) {
    const auto colon = pathValue.find(':', start);
    const auto entry =
        pathValue.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
    if (entry.starts_with('/')) folders.emplace_back(entry);
    if (colon == std::string_view::npos) return folders;
    start = colon + 1;
  }
}

}  // namespace tessaryn
