#pragma once

namespace platform {

// Is the active window full screen? On X11 (XWayland included): the window that the root's
// _NET_ACTIVE_WINDOW names has _NET_WM_STATE_FULLSCREEN in its _NET_WM_STATE, or it covers a whole
// screen (the desktop's own background window excepted). Asked over the application's own X
// connection, a few round trips to the local server. Any other platform (offscreen, Wayland) has
// no such window: false.
bool ActiveWindowIsFullScreen();

} // namespace platform
