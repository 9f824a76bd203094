#include "tessaryn/activity/store/search_location.hpp"

#include <string>

#include "tessaryn/foundation/os/support_folders.hpp"

namespace tessaryn::ActivitySearchLocation {
namespace {

constexpr std::string_view activityFolderName = "activity";

std::filesystem::path resolved(const std::filesystem::path& path, const std::filesystem::path& workingFolder) {
  return path.is_absolute() ? path : workingFolder / path;
}

// "~" alone or "~/..." names the home folder; "~name" is left as it stands.
std::filesystem::path withHomeExpanded(const std::string& text, const Environment& environment) {
  if (text == "~") return environment.homeFolder();
  if (text.starts_with("~/")) return environment.homeFolder() / text.substr(2);
  return text;
}

// The folder holding a file: "/a/config.json" and "/a/config.json/" both give "/a".
std::filesystem::path folderHolding(std::filesystem::path file) {
  while (!file.has_filename() && file.has_relative_path()) file = file.parent_path();
  return file.parent_path();
}

}  // namespace

std::filesystem::path activityRoot(const Environment& environment, const std::filesystem::path& workingFolder) {
  if (auto root = environment.nonEmptyValue("TESSARYN_ACTIVITY_ROOT")) return resolved(*root, workingFolder);
  if (auto config = environment.nonEmptyValue("TESSARYN_CONFIG")) {
    const auto settingsFile = resolved(withHomeExpanded(*config, environment), workingFolder);
    return folderHolding(settingsFile) / activityFolderName;
  }
  return productSupportFolder(environment) / activityFolderName;
}

}  // namespace tessaryn::ActivitySearchLocation
