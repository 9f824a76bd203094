#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct xcb_connection_t;

namespace tessaryn::desktop::workspace {

/// The window in front: the one that the window manager announces, as the X server shows it.
struct ActiveWindow {
  std::uint32_t window = 0;
  /// The process of the client that created the window, as the X server recorded it; absent when
  /// the server cannot tell.
  std::optional<int> creatorPid;
  /// `_NET_WM_PID`, when the window sets it. Any client may write it, so it is only a claim.
  std::optional<int> pid;
  std::string instance;     ///< The first part of `WM_CLASS`, which any client may write too.
  std::string windowClass;  ///< The second part of `WM_CLASS`.
};

/// A connection to an X11 display, for what only the display knows: the active window and the time
/// since the last input.
class X11Display {
 public:
  /// Connects to the display named `name` (":0"); nothing when it does not answer. The display's
  /// authority comes from the process's own `XAUTHORITY`.
  static std::unique_ptr<X11Display> open(const std::string& name);
  X11Display(const X11Display&) = delete;
  X11Display& operator=(const X11Display&) = delete;
  ~X11Display();

  /// Whether the connection still works.
  bool isAlive() const;
  /// The window that `_NET_ACTIVE_WINDOW` names, when the X server shows it on top where it lies
  /// (see `WindowStacking::isShownInFront`); nothing when no window is active, or the one named is
  /// unmapped or covered. Any client may write the property, so it names only a candidate.
  std::optional<ActiveWindow> activeWindow();
  /// Seconds since the last key press or pointer motion, from the screen-saver extension.
  std::optional<double> secondsSinceInput();

 private:
  X11Display(xcb_connection_t* connection, std::uint32_t root);
  std::uint32_t atom(const char* name);
  std::optional<std::string> property(std::uint32_t window, std::uint32_t property, std::uint32_t type);

  xcb_connection_t* connection_;
  std::uint32_t root_;
  /// Whether the server can say which process created a window.
  bool knowsCreators_ = false;
  std::uint32_t activeWindowAtom_ = 0;
  std::uint32_t pidAtom_ = 0;
};

}  // namespace tessaryn::desktop::workspace
