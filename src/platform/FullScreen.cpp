#include "FullScreen.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace platform {

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T> using Reply = std::unique_ptr<T, FreeReply>;

// Errors come back with their reply instead of reaching Qt's event queue as a logged X error: the
// active window may have gone by the time it is looked at.
template <class T, class Cookie, class Fetch> Reply<T> Fetched(xcb_connection_t* c, Cookie cookie, Fetch fetch)
{
    xcb_generic_error_t* error = nullptr;
    Reply<T> reply(fetch(c, cookie, &error));
    std::free(error);
    return reply;
}

// An atom that exists already: one no client has made yet names nothing that could be set.
xcb_atom_t ExistingAtom(xcb_connection_t* c, const char* name)
{
    const auto reply = Fetched<xcb_intern_atom_reply_t>(
        c, xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(name)), name), &xcb_intern_atom_reply);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// A property of 32-bit items of the given type; empty when the window lacks it.
std::vector<uint32_t> Property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    if (property == XCB_ATOM_NONE)
        return {};
    constexpr uint32_t kLongs = 64;
    const auto reply = Fetched<xcb_get_property_reply_t>(
        c, xcb_get_property(c, 0, window, property, type, 0, kLongs), &xcb_get_property_reply);
    if (!reply || reply->type != type || reply->format != 32)
        return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::vector<uint32_t>(values, values + count);
}

bool Holds(const std::vector<uint32_t>& atoms, xcb_atom_t atom)
{
    return atom != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

// The window's rectangle in the root's coordinates; empty when it cannot be had.
QRect RootRect(xcb_connection_t* c, xcb_window_t window, xcb_window_t root)
{
    const auto geometry = Fetched<xcb_get_geometry_reply_t>(c, xcb_get_geometry(c, window), &xcb_get_geometry_reply);
    const auto place = Fetched<xcb_translate_coordinates_reply_t>(
        c, xcb_translate_coordinates(c, window, root, 0, 0), &xcb_translate_coordinates_reply);
    if (!geometry || !place)
        return {};
    return QRect(place->dst_x, place->dst_y, geometry->width, geometry->height);
}

// The screens in the X server's pixels: Qt keeps a screen's corner and scales its size.
std::vector<QRect> ScreenRects(const xcb_screen_t& root)
{
    std::vector<QRect> rects;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect geometry = screen->geometry();
        rects.emplace_back(geometry.topLeft(), geometry.size() * screen->devicePixelRatio());
    }
    rects.emplace_back(0, 0, root.width_in_pixels, root.height_in_pixels);
    return rects;
}

} // namespace

bool ActiveWindowIsFullScreen()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || xcb_connection_has_error(c))
        return false;

    const xcb_atom_t activeWindow = ExistingAtom(c, "_NET_ACTIVE_WINDOW");
    const xcb_atom_t state = ExistingAtom(c, "_NET_WM_STATE");
    const xcb_atom_t fullScreen = ExistingAtom(c, "_NET_WM_STATE_FULLSCREEN");
    const xcb_atom_t windowType = ExistingAtom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t desktopType = ExistingAtom(c, "_NET_WM_WINDOW_TYPE_DESKTOP");

    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem > 0; xcb_screen_next(&it)) {
        const xcb_window_t root = it.data->root;
        const std::vector<uint32_t> active = Property(c, root, activeWindow, XCB_ATOM_WINDOW);
        if (active.empty() || active.front() == XCB_WINDOW_NONE)
            continue;
        const xcb_window_t window = active.front();
        if (Holds(Property(c, window, state, XCB_ATOM_ATOM), fullScreen))
            return true;
        // The desktop's background covers the screen whenever someone clicks on the desktop.
        if (Holds(Property(c, window, windowType, XCB_ATOM_ATOM), desktopType))
            continue;
        const QRect rect = RootRect(c, window, root);
        if (rect.isEmpty())
            continue;
        for (const QRect& screen : ScreenRects(*it.data)) {
            if (!screen.isEmpty() && rect.contains(screen))
                return true;
        }
    }
    return false;
}

bool WindowsCanStayOnTop()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace platform
