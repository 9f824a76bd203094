#pragma once

namespace tessaryn::desktop {

/// Whether the user's session is in use. A desktop that cannot tell says active.
struct SessionState {
  bool active = true;              ///< The session is in the foreground of its seat.
  bool locked = false;             ///< The screen is locked.
  bool preparingForSleep = false;  ///< The machine is about to suspend.

  /// The session can be captured: active, unlocked and awake.
  bool isInUse() const { return active && !locked && !preparingForSleep; }
  bool operator==(const SessionState&) const = default;
};

}  // namespace tessaryn::desktop
