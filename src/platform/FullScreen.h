#pragma once

namespace platform {

// Is the active window full screen? On X11 (XWayland included): the window that the root's
// _NET_ACTIVE_WINDOW names has _NET_WM_STATE_FULLSCREEN in its _NET_WM_STATE, or it covers a whole
// screen (the desktop's own background window excepted). Asked over the application's own X
// connection, a few round trips to the local server. Any other platform (offscreen, Wayland) has
// no such window: false.
bool ActiveWindowIsFullScreen();

// Can a window be placed and kept on top of the others? Not for a Wayland client (a session without
// XWayland, or a program run on it by choice): the compositor places its windows.
bool WindowsCanStayOnTop();

} // namespace platform
