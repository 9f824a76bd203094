#include "tessaryn/library/chats/readers/copilot_history_discovery.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <system_error>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/text/case_mapping.hpp"

namespace tessaryn::CopilotTranscriptFiles {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view sessionStateName = "session-state";
constexpr std::string_view eventLogName = "events.jsonl";
constexpr std::string_view applicationSupportName = "Application Support";
constexpr auto editorFolders = std::to_array<std::string_view>({"Code", "Code - Insiders"});
constexpr std::string_view userName = "User";
constexpr std::string_view workspaceStorageName = "workspaceStorage";
constexpr std::string_view chatSessionsName = "chatSessions";
constexpr std::string_view globalStorageName = "globalStorage";
constexpr auto globalChatFolders =
    std::to_array<std::string_view>({"emptyWindowChatSessions", "transferredChatSessions"});
constexpr std::string_view profilesName = "profiles";
constexpr auto chatFileExtensions = std::to_array<std::string_view>({".json", ".jsonl"});

constexpr std::string_view tooManySessions = "Copilot input exceeds 10,000 sessions. Select a narrower folder.";
constexpr std::string_view tooManyChatFiles =
    "Copilot input exceeds 10,000 sessions. Select a narrower workspace folder.";

/// Absolute, without "." and ".." and without a trailing separator.
fs::path standardised(const fs::path& location) {
  std::error_code ignored;
  fs::path absolute = location.is_absolute() ? location : fs::absolute(location, ignored);
  fs::path normal = absolute.lexically_normal();
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  return normal;
}

/// The links in the path resolved, as far as the path exists; the path as it is when that fails.
fs::path resolved(const fs::path& location) {
  std::error_code error;
  fs::path real = fs::weakly_canonical(location, error);
  return error ? location : standardised(real);
}

/// What lstat(2) says the entry is; nothing when it cannot be examined.
std::optional<mode_t> entryType(const fs::path& location) {
  struct stat status{};
  if (::lstat(location.c_str(), &status) != 0) return std::nullopt;
  return status.st_mode & S_IFMT;
}

bool isPlainHistoryFile(const fs::path& location) { return entryType(location) == S_IFREG; }

bool isChatFile(const fs::path& location) {
  const std::string extension = lowercased(location.extension().string());
  return std::find(chatFileExtensions.begin(), chatFileExtensions.end(), extension) != chatFileExtensions.end();
}

std::optional<fs::path> configurationHome(const Environment& environment) {
  if (auto configured = environment.absolutePath("XDG_CONFIG_HOME")) return resolved(standardised(*configured));
  try {
    return resolved(standardised(environment.homeFolder() / ".config"));
  } catch (const TessarynError&) {
    return std::nullopt;
  }
}

class Discovery {
 public:
  explicit Discovery(fs::path root) : root_(std::move(root)) {}

  const fs::path& root() const { return root_; }

  /// A folder at or below the root that is a folder itself, as is every folder up to the root: no
  /// link anywhere between.
  bool isPlainFolderWithinRoot(const fs::path& location) const {
    if (!isWithinRootByText(location)) return false;
    fs::path current = location;
    while (true) {
      if (entryType(current) != S_IFDIR) return false;
      if (current.native() == root_.native()) return true;
      fs::path parent = current.parent_path();
      if (parent == current) return false;
      current = std::move(parent);
    }
  }

  /// The entries of a folder that passed the test, hidden ones left out. A failure to list is thrown.
  std::vector<fs::path> listing(const fs::path& folder) const {
    std::vector<fs::path> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      if (entry.path().filename().native().starts_with('.')) continue;
      entries.push_back(entry.path());
    }
    return entries;
  }

  std::vector<fs::path> plainSubfolders(const fs::path& folder) const {
    std::vector<fs::path> subfolders;
    for (fs::path& entry : listing(folder)) {
      if (isPlainFolderWithinRoot(entry)) subfolders.push_back(std::move(entry));
    }
    return subfolders;
  }

 private:
  bool isWithinRootByText(const fs::path& location) const {
    const std::string& text = location.native();
    const std::string& root = root_.native();
    if (text == root) return true;
    const std::string prefix = root.ends_with('/') ? root : root + "/";
    return text.starts_with(prefix);
  }

  fs::path root_;
};

std::vector<fs::path> sortedByPathText(std::vector<fs::path> files) {
  std::sort(files.begin(), files.end(),
            [](const fs::path& first, const fs::path& second) { return first.native() < second.native(); });
  return files;
}

std::vector<fs::path> commandLineFiles(const Discovery& discovery) {
  std::vector<fs::path> sessions;
  if (discovery.root().filename() == sessionStateName) {
    sessions = discovery.plainSubfolders(discovery.root());
  } else {
    sessions.push_back(discovery.root());
  }
  if (sessions.size() > sessionLimit) throw TessarynError::configuration(std::string(tooManySessions));

  std::vector<fs::path> files;
  for (const fs::path& session : sessions) {
    fs::path log = session / eventLogName;
    if (isPlainHistoryFile(log)) files.push_back(std::move(log));
  }
  return sortedByPathText(std::move(files));
}

/// The chat folders that the VS Code rules gather, in order; whether each exists is decided later.
class ChatFolders {
 public:
  explicit ChatFolders(const Discovery& discovery) : discovery_(discovery) {}

  void gatherByName(bool isConfigurationHome) {
    const fs::path& root = discovery_.root();
    const std::string name = root.filename().string();
    if (isConfigurationHome || name == applicationSupportName) {
      for (const std::string_view editor : editorFolders) userFolder(root / editor / userName);
    } else if (std::find(editorFolders.begin(), editorFolders.end(), name) != editorFolders.end()) {
      userFolder(root / userName);
    } else if (name == userName) {
      userFolder(root);
    } else if (name == workspaceStorageName) {
      for (const fs::path& workspace : discovery_.plainSubfolders(root))
        folders_.push_back(workspace / chatSessionsName);
    } else if (discovery_.isPlainFolderWithinRoot(root / chatSessionsName)) {
      folders_.push_back(root / chatSessionsName);
    } else {
      folders_.push_back(root);
    }
  }

  const std::vector<fs::path>& folders() const { return folders_; }

 private:
  void userFolder(const fs::path& user) {
    workspaces(user / workspaceStorageName);
    globalFolders(user);
    const fs::path profiles = user / profilesName;
    if (!discovery_.isPlainFolderWithinRoot(profiles)) return;
    for (const fs::path& profile : discovery_.plainSubfolders(profiles)) {
      workspaces(profile / workspaceStorageName);
      globalFolders(profile);
    }
  }

  void workspaces(const fs::path& storage) {
    if (!discovery_.isPlainFolderWithinRoot(storage)) return;
    for (const fs::path& workspace : discovery_.plainSubfolders(storage))
      folders_.push_back(workspace / chatSessionsName);
  }

  void globalFolders(const fs::path& user) {
    for (const std::string_view folder : globalChatFolders) folders_.push_back(user / globalStorageName / folder);
  }

  const Discovery& discovery_;
  std::vector<fs::path> folders_;
};

std::vector<fs::path> editorFiles(const Discovery& discovery, bool isConfigurationHome) {
  ChatFolders gathered(discovery);
  gathered.gatherByName(isConfigurationHome);
  std::vector<fs::path> files;
  for (const fs::path& folder : gathered.folders()) {
    if (!discovery.isPlainFolderWithinRoot(folder)) continue;
    for (fs::path& entry : discovery.listing(folder)) {
      if (!isChatFile(entry)) continue;
      if (isPlainHistoryFile(entry)) files.push_back(std::move(entry));
      if (files.size() > sessionLimit) throw TessarynError::configuration(std::string(tooManyChatFiles));
    }
  }
  return sortedByPathText(std::move(files));
}

}  // namespace

std::vector<std::filesystem::path> discover(const std::filesystem::path& input, AgentTranscriptProvider provider,
                                            const Environment& environment) {
  const Discovery discovery(resolved(standardised(input)));
  // Anything but a folder is taken as one history file, whatever its name.
  if (!discovery.isPlainFolderWithinRoot(discovery.root())) return {discovery.root()};
  if (provider == AgentTranscriptProvider::copilotCLI) return commandLineFiles(discovery);
  const auto home = configurationHome(environment);
  return editorFiles(discovery, home && home->native() == discovery.root().native());
}

std::filesystem::path defaultLocation(AgentTranscriptProvider provider, const Environment& environment) {
  if (provider == AgentTranscriptProvider::copilotCLI) return environment.homeFolder() / ".copilot" / sessionStateName;
  if (auto configured = environment.absolutePath("XDG_CONFIG_HOME")) return *configured;
  return environment.homeFolder() / ".config";
}

}  // namespace tessaryn::CopilotTranscriptFiles
