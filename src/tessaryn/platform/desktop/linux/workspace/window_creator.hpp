#pragma once

#include <cstdint>
#include <optional>

struct xcb_connection_t;

namespace tessaryn::desktop::workspace {

/// The X server's own record of which process made a window, from the X-Resource extension. Any
/// client may write any window's properties, `_NET_WM_PID` among them; only the server knows which
/// client created a window, and for a client on the local machine, which process that client is.
namespace WindowCreator {

/// Whether the server can say which process a client is: X-Resource 1.2 or later.
bool isKnowable(xcb_connection_t* connection);

/// The process of the client that created `window`, as the server recorded it when that client
/// connected; absent when the server cannot tell (no X-Resource 1.2, a client over the network) or
/// the window is gone.
std::optional<int> processOf(xcb_connection_t* connection, std::uint32_t window);

}  // namespace WindowCreator

}  // namespace tessaryn::desktop::workspace
