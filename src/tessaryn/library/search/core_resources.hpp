#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace tessaryn {

/// The resource files of the core library: the search adapter script, the search package's
/// manifests, the agent skill and the setup guide. They are looked up in a list of folders, first
/// to last; the default list is the installed copy beside the running program and then the
/// resources of the source tree that built the library. Tests hand in folders of their own.
class CoreResources {
 public:
  explicit CoreResources(std::vector<std::filesystem::path> folders);

  /// `share/tessaryn` beside the folder of the running executable, found through the executable's
  /// real path and never through the name it was started by, which the working folder could supply;
  /// then the source tree's resources.
  static const CoreResources& standard();
  static std::vector<std::filesystem::path> standardFolders();

  /// The file `name` + "." + `extension` in `subfolder`, from the first folder that holds it as a
  /// regular file; nothing when none does. The names are the library's own, never outside input.
  std::optional<std::filesystem::path> file(std::string_view name, std::string_view extension,
                                            std::string_view subfolder = {}) const;

  const std::vector<std::filesystem::path>& folders() const { return folders_; }

 private:
  std::vector<std::filesystem::path> folders_;
};

}  // namespace tessaryn
