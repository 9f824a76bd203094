#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/temporary_folder.hpp"

namespace tessaryn::testing {

/// A temporary home for stand-in command-line agents, so that no test can start a real one.
///
/// A stand-in (`installAgent`) is a small shell script in "<home>/.local/bin". Asked for its
/// sign-in ("auth status", "login status") it prints `signin.out` to standard output and
/// `signin.err` to standard error and exits with `signin.exit`. Asked for anything else it records
/// its arguments, environment, working folder, standard input and the schema file it finds there,
/// then its process ID (`pid`, once the generation has begun), waits `sleep` seconds when that
/// file exists, then prints `answer` (or copies it to the path after "--output-last-message") and
/// exits with `exit`. Each of these files lies in `state()`; a missing one means nothing, or
/// status 0. When `leave-descendants` exists, either kind of run first starts a child that ignores
/// SIGTERM and that child a grandchild in a session of its own (SIGTERM ignored as well), and
/// waits until both have added their process IDs to `descendants` (`recordedDescendants`).
/// When `guardian` exists, a generation turns on the process that started it once it has written
/// `pid`, speaking with the test over two FIFOs in `state()` that the test makes: it writes its
/// own ID, its parent's and those of `descendants` as one line to `report`, reads a line from
/// `go`, then, as `guardian` says, stops the processes named on that line after "go", or else its
/// parent ("stop", waiting until they are stopped), kills them ("kill"), or kills its own process
/// group ("kill-group"). `orphan` ("before" or "after") leaves an orphan by a double
/// fork, deaf to SIGHUP and SIGTERM, before the move (named at the end of the first line) or after
/// it. Should it live on, it writes "ready" to `report`, with the orphan's ID when it left one
/// after the move, and waits, as the same process, until it is ended.
class StandInAgentHome {
 public:
  StandInAgentHome();

  const std::filesystem::path& home() const { return folder_.path(); }
  std::filesystem::path bin() const { return home() / ".local/bin"; }
  /// The private temporary folder (mode 0700) that TMPDIR names.
  std::filesystem::path temporary() const { return home() / "tmp"; }
  std::filesystem::path state() const { return home() / ".agent"; }

  /// Installs the stand-in under `name` ("claude" or "codex") and returns its path.
  std::filesystem::path installAgent(std::string_view name) const;
  /// Writes one of the stand-in's files in `state()`.
  void set(std::string_view file, const std::string& bytes) const;
  bool has(std::string_view file) const;
  std::string recorded(std::string_view file) const;

  /// The arguments of the last generation, as the stand-in received them.
  std::vector<std::string> recordedArguments() const;
  /// The environment of the last generation.
  std::map<std::string, std::string> recordedEnvironment() const;

  /// The process IDs that `leave-descendants` made the stand-in record.
  std::vector<pid_t> recordedDescendants() const;

  /// A clean environment: HOME, PATH of the system folders only, and TMPDIR.
  std::map<std::string, std::string, std::less<>> variables() const;

  /// The names in `temporary()` that begin with "tessaryn-narrative-".
  std::vector<std::string> leftoverPrivateFolders() const;

 private:
  TemporaryFolder folder_{"agent-home"};
};

}  // namespace tessaryn::testing
