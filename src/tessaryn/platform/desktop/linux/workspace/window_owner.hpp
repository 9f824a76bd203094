#pragma once

#include <optional>

#include "tessaryn/platform/desktop/front_application.hpp"
#include "tessaryn/platform/desktop/linux/workspace/desktop_entries.hpp"
#include "tessaryn/platform/desktop/linux/workspace/display_connection.hpp"
#include "tessaryn/platform/desktop/linux/workspace/process_identity.hpp"
#include "tessaryn/platform/desktop/linux/workspace/x11_display.hpp"

namespace tessaryn::desktop::workspace {

/// Why the application of a window could not be told. Any client of the X server may write any
/// window's `_NET_WM_PID` and `WM_CLASS`, so these only count where they agree with the process
/// that created the window.
enum class OwnerDoubt {
  creatorUnknown,     ///< The X server cannot say which process created the window.
  processUnreadable,  ///< That process is gone or may not be read.
  pidDisagrees,       ///< The window's `_NET_WM_PID` names another process.
  classDisagrees,     ///< Its `WM_CLASS` names another application than its process.
};

/// The application that owns a window, and the doubt that left it without an identifier.
struct WindowOwner {
  FrontApplication application;
  std::optional<OwnerDoubt> doubt;

  bool operator==(const WindowOwner&) const = default;
};

/// The owner of `window`: the process that the X server says created it (`creatorPid`), `process`
/// being what that process runs, named by the entry in effect that starts its program (its "Exec",
/// the launcher beside it, or its D-Bus service; see `DesktopEntries::entriesStarting`). `WM_CLASS`
/// only chooses among the entries that start the program, and must not name another entry; a
/// program without an entry in effect is named by its window class only when that class is the
/// program's name, in any letter case. Every other entry that starts the program is among the
/// application's `otherEntries`, since any client may have written the class that chose. Where
/// anything disagrees, the application has no identifier, so that nothing of it is read.
WindowOwner ownerOf(const ActiveWindow& window, const std::optional<ProcessIdentity>& process, DesktopEntries& entries);

/// The application that owns the window in front of `display` (see `ownerOf`), its creator's
/// process read from the proc file system; nothing when no window is in front or the display
/// cannot be reached.
std::optional<FrontApplication> applicationInFront(DisplayConnection& display, DesktopEntries& entries);

}  // namespace tessaryn::desktop::workspace
