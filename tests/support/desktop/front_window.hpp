#pragma once

#include <cstdint>
#include <string>

struct xcb_connection_t;

namespace tessaryn::testing {

/// A top-level X window of this process, brought to the front: what the window manager shows for an
/// application whose accessible tree a `BusPageApplication` of the same process serves. It names
/// this process in `_NET_WM_PID` and is the client that made the window.
class FrontWindow {
 public:
  /// Whether the window is put on the display and brought to the front, or only made.
  enum class Shown { inFront, never };

  /// `windowClass` is the class part of `WM_CLASS`; the instance is the same in lower case.
  FrontWindow(const std::string& windowClass, const std::string& title, Shown shown = Shown::inFront);
  FrontWindow(const FrontWindow&) = delete;
  FrontWindow& operator=(const FrontWindow&) = delete;
  ~FrontWindow();

  /// Asks the window manager to make the window the active one.
  void activate();
  /// The window's X identifier.
  std::uint32_t id() const { return window_; }

 private:
  std::uint32_t atom(const char* name);

  xcb_connection_t* connection_ = nullptr;
  std::uint32_t root_ = 0;
  std::uint32_t window_ = 0;
};

/// Writes the root's `_NET_ACTIVE_WINDOW` to name `window`, as any client of the display may, past
/// the window manager; returns once the server holds it.
void writeActiveWindow(std::uint32_t window);

}  // namespace tessaryn::testing
