#include "tessaryn/foundation/os/path_components.hpp"

#include <unistd.h>

#include <vector>

namespace tessaryn {
namespace {

// The components of the normal form, without the empty one that a trailing slash leaves.
std::vector<std::filesystem::path> componentsOf(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> components;
  for (const auto& component : path.lexically_normal()) {
    if (!component.empty()) components.push_back(component);
  }
  return components;
}

}  // namespace

bool isInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  if (path.is_absolute() != folder.is_absolute()) return false;
  const auto inner = componentsOf(path);
  const auto outer = componentsOf(folder);
  if (outer.size() > inner.size()) return false;
  for (std::size_t index = 0; index < outer.size(); ++index) {
    if (inner[index] != outer[index]) return false;
  }
  return true;
}

std::filesystem::path folderOf(const std::filesystem::path& path) {
  const auto parent = path.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

bool isPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

bool isReadableFile(const std::filesystem::path& path) { return ::access(path.c_str(), R_OK) == 0; }

}  // namespace tessaryn
