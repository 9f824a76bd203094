#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaryn::desktop {

/// What a desktop entry says of one application.
struct DesktopEntry {
  std::string id;              ///< "firefox-esr" for ".../applications/firefox-esr.desktop".
  std::string name;            ///< Its "Name".
  std::string startupWMClass;  ///< The window class its windows carry, when it names one.

  bool operator==(const DesktopEntry&) const = default;
};

/// The desktop entries of the application folders, to find which application a window belongs to.
/// The folders are read again when one of them changes. An earlier folder hides an entry of the
/// same ID in a later one, as the desktop does.
class DesktopEntries {
 public:
  explicit DesktopEntries(std::vector<std::filesystem::path> folders) : folders_(std::move(folders)) {}

  /// The entry of a window with this WM_CLASS: one that names the class or the instance as its
  /// window class, else one whose ID is the class or the instance (also in lower case).
  std::optional<DesktopEntry> entryFor(std::string_view instance, std::string_view windowClass);

 private:
  void refreshIfChanged();

  std::vector<std::filesystem::path> folders_;
  std::vector<std::filesystem::file_time_type> seen_;
  std::vector<DesktopEntry> entries_;
  bool loaded_ = false;
};

/// The application folders of the XDG base directories: "applications" below `XDG_DATA_HOME`
/// (else ~/.local/share) and below each of `XDG_DATA_DIRS` (else /usr/local/share and /usr/share).
std::vector<std::filesystem::path> applicationFolders(const std::string& dataHome, const std::string& dataDirs,
                                                      const std::string& home);

}  // namespace tessaryn::desktop
