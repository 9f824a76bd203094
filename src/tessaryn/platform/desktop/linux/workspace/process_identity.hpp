#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tessaryn::desktop::workspace {

/// The program that a process runs, by which the desktop entries name it.
///
/// The kernel says which file a process runs, and no other program can change that. For an
/// interpreter (python3, perl, sh) that file names only the interpreter, and the script comes from
/// the command line; a process may write its own command line, but it can say only what it itself
/// is, never what another process is.
struct ProcessIdentity {
  std::string executable;  ///< The file it runs, without its folder: "python3.11".
  std::string program;     ///< What it stands for: the executable, or an interpreter's script: "window.py".
  /// The file it runs, with its folder, as the kernel names it: "/usr/lib/libreoffice/program/soffice.bin".
  std::filesystem::path file{};

  bool operator==(const ProcessIdentity&) const = default;
};

/// What `processes` (the proc file system) says of the process `pid`; nothing when it is gone or
/// may not be read.
std::optional<ProcessIdentity> processIdentity(int pid, const std::filesystem::path& processes = "/proc");

/// Whether a program, named without its folder, is an interpreter whose first argument that is no
/// option is the script it runs: "python3.11", "perl", "sh", "gjs".
bool isInterpreter(std::string_view program);

/// What a command line stands for: its first word without its folder, or for an interpreter the
/// first of the words after it that is no option, without its folder; the interpreter itself when
/// it is given none.
std::string programOf(std::span<const std::string> words);

}  // namespace tessaryn::desktop::workspace
