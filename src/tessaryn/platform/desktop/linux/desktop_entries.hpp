#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/activity/policy/application_entry.hpp"

namespace tessaryn::desktop {

/// What a desktop entry says of one application.
struct DesktopEntry {
  std::string id;              ///< "firefox-esr" for ".../applications/firefox-esr.desktop".
  std::string name;            ///< Its "Name".
  std::string startupWMClass;  ///< The window class its windows carry, when it names one.
  /// The program its "Exec" starts, without its folder: "evince"; for an interpreter, the script it
  /// runs ("tool.py" for "python3 /opt/tool/tool.py"), as `programOf` says.
  std::string executable{};
  std::string genericName{};              ///< Its "GenericName": "Document Viewer".
  std::string comment{};                  ///< Its "Comment".
  std::vector<std::string> keywords{};    ///< Its "Keywords", the list in the desktop's own language.
  std::vector<std::string> categories{};  ///< Its "Categories": "GNOME", "Office", "Viewer".

  bool operator==(const DesktopEntry&) const = default;
};

/// The desktop entries of the application folders, to find which application a window belongs to.
/// The folders are read again when one of them changes. An earlier folder hides an entry of the
/// same ID in a later one, as the desktop does.
class DesktopEntries {
 public:
  explicit DesktopEntries(std::vector<std::filesystem::path> folders) : folders_(std::move(folders)) {}

  /// The entry of a window with this WM_CLASS: one that names the class or the instance as its
  /// window class, else one whose ID is the class or the instance (also in lower case), else one
  /// whose executable is. Most entries name no window class, and their IDs are reverse domain names
  /// ("org.gnome.Evince") that no window class spells, so the program is what ties them together.
  std::optional<DesktopEntry> entryFor(std::string_view instance, std::string_view windowClass);
  /// The entries whose "Exec" starts `program` (a `ProcessIdentity::program`), in the order of the
  /// folders.
  std::vector<DesktopEntry> entriesStarting(std::string_view program);

 private:
  void refreshIfChanged();

  std::vector<std::filesystem::path> folders_;
  std::vector<std::filesystem::file_time_type> seen_;
  std::vector<DesktopEntry> entries_;
  bool loaded_ = false;
};

/// What the entry tells the capture policy of the application.
ActivityApplicationEntry applicationEntry(const DesktopEntry& entry);

/// The application folders of the XDG base directories: "applications" below `XDG_DATA_HOME`
/// (else ~/.local/share) and below each of `XDG_DATA_DIRS` (else /usr/local/share and /usr/share).
std::vector<std::filesystem::path> applicationFolders(const std::string& dataHome, const std::string& dataDirs,
                                                      const std::string& home);

}  // namespace tessaryn::desktop
