#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/os/free_space.hpp"
#include "tessaryn/library/collection/agent_collection_report.hpp"
#include "tessaryn/library/config/app_config.hpp"
#include "tessaryn/library/maintenance/cleanup/cleanup_context.hpp"
#include "tessaryn/library/maintenance/cleanup/transcript_cleanup_apply.hpp"

namespace tessaryn::testing {

/// A library collected from Claude Code sessions in a temporary home, its settings, and a Trash that
/// is a plain folder beside it.
class CleanupFixture {
 public:
  explicit CleanupFixture(bool exportsNotes = true);

  TemporaryFolder home{"cleanup"};
  std::filesystem::path store;
  std::filesystem::path input;
  std::filesystem::path notes;
  std::filesystem::path trash;
  FixedVolumeSpace space{std::uint64_t{100} << 30};
  AppConfig config;
  CleanupContext context;

  /// Writes a session file of `count` lines into the input folder.
  void writeSession(const std::string& session, int count, const std::string& topic = "topic") const;
  /// The same with about 2 KiB of text to a line that barely compresses; a longer session of the same
  /// name begins with the lines of a shorter one.
  void writeNoisySession(const std::string& session, int count) const;
  AgentCollectionReport collect() const;
  /// Moves an item into the Trash folder under a fresh name and returns where it went.
  MoveToTrash moveToTrash() const;
  /// Paths of every regular file below `folder`, relative to it, sorted.
  static std::vector<std::string> filesBelow(const std::filesystem::path& folder);
  /// Changes the last byte of a file where it stands and puts its modification time back, so that
  /// its size, mode, inode and time are all as before and only its bytes tell.
  static void rewriteInPlaceUnseen(const std::filesystem::path& file);
};

}  // namespace tessaryn::testing
