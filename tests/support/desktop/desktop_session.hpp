#pragma once

namespace tessaryn::testing {

/// Programs that need a desktop of their own call this first in `main`. Outside such a desktop it
/// starts the program again inside one (made by the script `desktop-session`, with a virtual
/// display, private buses, a window manager and a cleared environment) and does not return; inside
/// one it returns at once.
void enterDesktopSession(int argc, char** argv);

}  // namespace tessaryn::testing
