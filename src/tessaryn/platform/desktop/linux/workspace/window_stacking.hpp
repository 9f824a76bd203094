#pragma once

#include <cstdint>
#include <optional>

struct xcb_connection_t;

namespace tessaryn::desktop::workspace {

/// Whether the X server shows a window in front, from what only the server keeps: the map state of
/// each window and the stacking order of the root's children. Any client may write the root's
/// `_NET_ACTIVE_WINDOW`, so the window it names is only a candidate: one that was never mapped, or
/// that another window covers, is not in front whatever the property says.
namespace WindowStacking {

/// Whether `window` is shown on top where it lies: it is viewable (it and every window that holds it
/// are mapped), it is drawn (not input-only), part of it lies on the screen, and no viewable window
/// stacked above the top-level that holds it (the window manager's frame, or the window itself)
/// overlaps it. Windows that the process `creator` made itself, its own menus and tooltips, do not
/// count against it; without a creator, every window above counts. Answers false when the server
/// cannot say, or the window is gone.
bool isShownInFront(xcb_connection_t* connection, std::uint32_t root, std::uint32_t window, std::optional<int> creator);

}  // namespace WindowStacking

}  // namespace tessaryn::desktop::workspace
