#include "tessaryn/library/search/core_resources.hpp"

#include <string>
#include <system_error>
#include <utility>

#include "tessaryn_resources.hpp"

namespace tessaryn {
namespace {

std::optional<std::filesystem::path> installedFolder() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::canonical("/proc/self/exe", error);
  if (error) return std::nullopt;
  return executable.parent_path().parent_path() / "share" / "tessaryn";
}

}  // namespace

CoreResources::CoreResources(std::vector<std::filesystem::path> folders) : folders_(std::move(folders)) {}

std::vector<std::filesystem::path> CoreResources::standardFolders() {
  std::vector<std::filesystem::path> folders;
  if (auto installed = installedFolder()) folders.push_back(std::move(*installed));
  folders.emplace_back(TESSARYN_BUILT_RESOURCE_FOLDER);
  return folders;
}

const CoreResources& CoreResources::standard() {
  static const CoreResources resources(standardFolders());
  return resources;
}

std::optional<std::filesystem::path> CoreResources::file(std::string_view name, std::string_view extension,
                                                         std::string_view subfolder) const {
  std::string fileName(name);
  fileName += '.';
  fileName += extension;
  for (const auto& folder : folders_) {
    std::filesystem::path candidate = folder / subfolder / fileName;
    // A resource that cannot be looked at cannot be read either: the next folder is searched.
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
  }
  return std::nullopt;
}

}  // namespace tessaryn
