#include "tessaryn/platform/desktop/linux/desktop_entries.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>
#include <tuple>
#include <utility>

#include "tessaryn/foundation/text/case_mapping.hpp"
#include "tessaryn/foundation/text/utf8.hpp"
#include "tessaryn/foundation/text/white_space.hpp"
#include "tessaryn/platform/desktop/linux/process_identity.hpp"

namespace tessaryn::desktop {

namespace {

// Desktop entries are small; anything larger is not one.
constexpr std::uintmax_t maximumEntryBytes = std::uintmax_t{256} * 1024;
// A folder tree of entries is shallow; deeper links are not followed.
constexpr int maximumFolderDepth = 4;
// The words of an "Exec" line looked at for an interpreter's script.
constexpr std::size_t maximumExecWords = 64;

std::string readBounded(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error) || std::filesystem::file_size(path, error) > maximumEntryBytes) {
    return {};
  }
  std::ifstream file(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return repairUtf8(bytes);
}

// The first word of a command line, as "Exec" quotes it (the whole quoted string when it starts
// with a double quote), and the rest of the line after it.
std::pair<std::string_view, std::string_view> splitFirstArgument(std::string_view command) {
  command = trimmed(command);
  if (command.starts_with('"')) {
    const auto close = command.find('"', 1);
    if (close == std::string_view::npos) return {command.substr(1), {}};
    return {command.substr(1, close - 1), command.substr(close + 1)};
  }
  const auto space = command.find(' ');
  if (space == std::string_view::npos) return {command, {}};
  return {command.substr(0, space), command.substr(space + 1)};
}

// The program that an "Exec" line starts, without its folder, as the process it starts names it
// (see `programOf`). A leading `env` with its variable assignments is passed over, so that the
// program it runs is found.
std::string executableOf(std::string_view command) {
  auto [program, rest] = splitFirstArgument(command);
  if (program == "env" || program.ends_with("/env")) {
    do {
      std::tie(program, rest) = splitFirstArgument(rest);
    } while (program.find('=') != std::string_view::npos);
  }
  std::vector<std::string> words{std::string(program)};
  while (!trimmed(rest).empty() && words.size() < maximumExecWords) {
    std::tie(program, rest) = splitFirstArgument(rest);
    words.emplace_back(program);
  }
  return programOf(words);
}

// The items of a list value, separated by ";", without the empty ones.
std::vector<std::string> listItems(std::string_view value) {
  std::vector<std::string> items;
  while (!value.empty()) {
    const auto semicolon = value.find(';');
    const std::string_view item = trimmed(value.substr(0, semicolon));
    if (!item.empty()) items.emplace_back(item);
    value.remove_prefix(semicolon == std::string_view::npos ? value.size() : semicolon + 1);
  }
  return items;
}

// Reads the keys of the "[Desktop Entry]" group that naming and the capture policy need. The
// translations ("Name[de]") are left aside: the rules compare the entry's own words.
std::optional<DesktopEntry> parseEntry(const std::string& id, std::string_view text) {
  DesktopEntry entry{id, {}, {}};
  bool inMainGroup = false;
  bool hidden = false;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = trimmed(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.starts_with('[')) {
      inMainGroup = line == "[Desktop Entry]";
      continue;
    }
    const auto equals = line.find('=');
    if (!inMainGroup || equals == std::string_view::npos) continue;
    const std::string_view key = trimmed(line.substr(0, equals));
    const std::string_view value = trimmed(line.substr(equals + 1));
    if (key == "Name") entry.name = value;
    if (key == "StartupWMClass") entry.startupWMClass = value;
    if (key == "Exec") entry.executable = executableOf(value);
    if (key == "GenericName") entry.genericName = value;
    if (key == "Comment") entry.comment = value;
    if (key == "Keywords") entry.keywords = listItems(value);
    if (key == "Categories") entry.categories = listItems(value);
    if (key == "Hidden" && value == "true") hidden = true;
  }
  if (hidden) return std::nullopt;
  return entry;
}

// The ID of an entry is its path below the folder with "/" as "-" and without ".desktop".
std::string entryID(const std::filesystem::path& relative) {
  std::string id = relative.generic_string();
  id.resize(id.size() - std::string_view(".desktop").size());
  std::replace(id.begin(), id.end(), '/', '-');
  return id;
}

std::filesystem::file_time_type modificationTime(const std::filesystem::path& folder) {
  std::error_code error;
  const auto time = std::filesystem::last_write_time(folder, error);
  return error ? std::filesystem::file_time_type::min() : time;
}

}  // namespace

void DesktopEntries::refreshIfChanged() {
  std::vector<std::filesystem::file_time_type> now;
  now.reserve(folders_.size());
  for (const auto& folder : folders_) now.push_back(modificationTime(folder));
  if (loaded_ && now == seen_) return;
  seen_ = std::move(now);
  loaded_ = true;
  entries_.clear();
  std::set<std::string> seenIDs;
  for (const auto& folder : folders_) {
    std::error_code error;
    std::filesystem::recursive_directory_iterator walk(folder, error);
    if (error) continue;
    std::vector<DesktopEntry> inFolder;
    for (auto at = std::filesystem::begin(walk); at != std::filesystem::end(walk); at.increment(error)) {
      if (error) break;
      if (at.depth() >= maximumFolderDepth) at.disable_recursion_pending();
      const auto& path = at->path();
      if (path.extension() != ".desktop") continue;
      const std::string id = entryID(path.lexically_relative(folder));
      if (!seenIDs.insert(id).second) continue;
      if (auto entry = parseEntry(id, readBounded(path))) inFolder.push_back(std::move(*entry));
    }
    // A folder lists its files in no set order; the entries of one folder go by ID, so that the
    // same window is named alike on every run.
    std::ranges::sort(inFolder, {}, &DesktopEntry::id);
    std::ranges::move(inFolder, std::back_inserter(entries_));
  }
}

std::optional<DesktopEntry> DesktopEntries::entryFor(std::string_view instance, std::string_view windowClass) {
  refreshIfChanged();
  for (const auto& entry : entries_) {
    if (!entry.startupWMClass.empty() && (entry.startupWMClass == windowClass || entry.startupWMClass == instance)) {
      return entry;
    }
  }
  const std::string names[] = {std::string(windowClass), lowercased(windowClass), std::string(instance),
                               lowercased(instance)};
  for (const auto& name : names) {
    if (name.empty()) continue;
    for (const auto& entry : entries_) {
      if (entry.id == name) return entry;
    }
  }
  for (const auto& name : names) {
    if (name.empty()) continue;
    for (const auto& entry : entries_) {
      if (entry.executable == name) return entry;
    }
  }
  return std::nullopt;
}

std::vector<DesktopEntry> DesktopEntries::entriesStarting(std::string_view program) {
  refreshIfChanged();
  std::vector<DesktopEntry> starting;
  for (const auto& entry : entries_) {
    if (!program.empty() && entry.executable == program) starting.push_back(entry);
  }
  return starting;
}

ActivityApplicationEntry applicationEntry(const DesktopEntry& entry) {
  return {.name = entry.name,
          .genericName = entry.genericName,
          .comment = entry.comment,
          .keywords = entry.keywords,
          .categories = entry.categories};
}

std::vector<std::filesystem::path> applicationFolders(const std::string& dataHome, const std::string& dataDirs,
                                                      const std::string& home) {
  std::vector<std::filesystem::path> folders;
  if (!dataHome.empty()) {
    folders.emplace_back(std::filesystem::path(dataHome) / "applications");
  } else if (!home.empty()) {
    folders.emplace_back(std::filesystem::path(home) / ".local/share/applications");
  }
  std::string_view dirs = dataDirs.empty() ? std::string_view("/usr/local/share:/usr/share") : dataDirs;
  while (!dirs.empty()) {
    const auto colon = dirs.find(':');
    const auto dir = dirs.substr(0, colon);
    if (!dir.empty()) folders.emplace_back(std::filesystem::path(dir) / "applications");
    dirs.remove_prefix(colon == std::string_view::npos ? dirs.size() : colon + 1);
  }
  return folders;
}

}  // namespace tessaryn::desktop
