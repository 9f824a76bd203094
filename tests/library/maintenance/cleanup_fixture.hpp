#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/os/free_space.hpp"
#include "tessaryn/library/collection/agent_collection_report.hpp"
#include "tessaryn/library/config/app_config.hpp"
#include "tessaryn/library/maintenance/cleanup/cleanup_context.hpp"
#include "tessaryn/library/maintenance/cleanup/transcript_cleanup_apply.hpp"

namespace tessaryn::testing {

/// A library collected from Claude Code sessions in a folder, its settings, and a Trash that is a
/// plain folder beside it. Constructing one writes nothing, so that a test may describe a library
/// whose disk is failing on purpose.
class CleanupLibrary {
 public:
  explicit CleanupLibrary(const std::filesystem::path& folder, bool exportsNotes = true);

  std::filesystem::path store;
  std::filesystem::path input;
  std::filesystem::path notes;
  std::filesystem::path trash;
  FixedVolumeSpace space{std::uint64_t{100} << 30};
  AppConfig config;
  CleanupContext context;

  /// Makes the input, notes and Trash folders.
  void createFolders() const;
  /// Writes a session file of `count` lines into the input folder.
  void writeSession(const std::string& session, int count, const std::string& topic = "topic") const;
  /// The same with about 2 KiB of text to a line that barely compresses; a longer session of the same
  /// name begins with the lines of a shorter one.
  void writeNoisySession(const std::string& session, int count) const;
  AgentCollectionReport collect() const;
  /// Moves an item into the Trash folder under a fresh name and returns where it went.
  MoveToTrash moveToTrash() const;
  /// Runs `operation` in a child process with this library's Trash, except that at its `move`th
  /// item (from 1) the Trash stops before it moves anything and the child is killed there. True
  /// when the kill ended the child there; false when the child ended before that move.
  bool killedInMove(int move, const std::function<void(const MoveToTrash&)>& operation) const;
  /// Paths of every regular file below `folder`, relative to it, sorted.
  static std::vector<std::string> filesBelow(const std::filesystem::path& folder);
  /// Changes the last byte of a file where it stands and puts its modification time back, so that
  /// its size, mode, inode and time are all as before and only its bytes tell.
  static void rewriteInPlaceUnseen(const std::filesystem::path& file);
};

/// Holds the temporary home of a `CleanupFixture`, so that it exists before the library in it.
struct CleanupHome {
  TemporaryFolder home{"cleanup"};
};

/// A `CleanupLibrary` in a temporary home of its own, its folders made.
class CleanupFixture : public CleanupHome, public CleanupLibrary {
 public:
  explicit CleanupFixture(bool exportsNotes = true);
};

/// The message of the `TessarynError` that `action` throws, or "done" when it returns.
std::string refusalOf(const std::function<void()>& action);

/// `path` as a cleanup journal writes it inside a JSON string: each "/" escaped.
std::string escapedSlashes(const std::string& path);

}  // namespace tessaryn::testing
