#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tessaryn/activity/policy/application_entry.hpp"

namespace tessaryn::desktop {

/// Another desktop entry of the program whose window is in front, besides the one that names it.
struct ProgramEntry {
  /// The identifier of the application it names; absent when its ID makes none that qualifies.
  std::optional<std::string> bundleIdentifier;
  ActivityApplicationEntry entry;  ///< What it says the application is.
  /// Whether the window could be this entry's application: the entry is one that the desktop uses
  /// and lists in its menus. False for one that only speaks of the program: hidden, unlisted, or
  /// hidden by another entry of the same ID.
  bool couldBeTheWindow = true;

  bool operator==(const ProgramEntry&) const = default;
};

/// The application that owns the window in front.
struct FrontApplication {
  /// The identifier that capture rules are keyed on ("org.mozilla.firefox"): 1 to 255 bytes without
  /// white space. Absent when the application gives none that qualifies.
  std::optional<std::string> bundleIdentifier;
  std::string name;  ///< The name people know it by; never empty.
  int pid = 0;
  /// What its desktop entry says it is, when one was found.
  std::optional<ActivityApplicationEntry> entry = std::nullopt;
  /// The other desktop entries of its program. Where one program is started by the entries of
  /// several applications (one process of an office suite makes the windows of its word processor
  /// and of its spreadsheet), only the window's class, which any client may write, chose the one
  /// that names it: the window is read only where it may be read as each of those it could be, and
  /// a keeper of secrets stays one whichever of its entries names it.
  std::vector<ProgramEntry> otherEntries{};

  bool operator==(const FrontApplication&) const = default;
};

}  // namespace tessaryn::desktop
