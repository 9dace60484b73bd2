// WindowCloseWatch: the game's X error handlers and the close watch of its window.
#include "graphics/window_close_watch.hpp"

#include "utils/log.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
Display* g_display = nullptr;
Window g_window = 0;
/** The atoms of the window manager's close request on the watched window's server, asked for
 *  whenever a window is watched: an X server that lost its last client starts afresh and may
 *  number the same names differently. */
Atom g_protocols = 0;
Atom g_delete_window = 0;
bool g_close = false;
bool g_lost = false;
/** An error that may mean the window is gone (on another resource, such as the OpenGL drawable
 *  made for the window): the next poll asks the server whether the window still exists. */
bool g_check_window = false;
int g_errors = 0;
bool g_lost_reported = false;
bool g_handlers_installed = false;
/** The connection of the living ServerHold, if any. */
Display* g_held = nullptr;

/** Errors logged one by one; after them one line says the rest are only counted (a destroyed
 *  window gives an error at every frame until the game has shut down). */
constexpr int LOGGED_ERRORS = 10;

/** The log line of an X error: what it was, the request and the resource. */
std::string describeError(const char* error_text, int request_code, int minor_code, unsigned long resource)
{
    char line[512];
    std::snprintf(line, sizeof(line), "X error: %s (request %d.%d, resource 0x%lx).",
                  error_text[0] ? error_text : "unknown error", request_code, minor_code, resource);
    return line;
}

int onXError(Display* display, XErrorEvent* event)
{
    g_errors++;
    if (g_window != 0 && event->resourceid == g_window)
        g_lost = true;
    else if (event->error_code == BadWindow || event->error_code == BadDrawable ||
             event->error_code == BadMatch || event->error_code >= 128 /* an extension's, GLX's */)
        g_check_window = true;
    if (g_errors <= LOGGED_ERRORS)
    {
        char text[256] = {0};
        XGetErrorText(display, event->error_code, text, sizeof(text));
        Log::warn("irr_driver", "%s",
                  describeError(text, event->request_code, event->minor_code,
                                                  event->resourceid)
                      .c_str());
        if (g_errors == LOGGED_ERRORS)
            Log::warn("irr_driver", "Further X errors are counted but not logged.");
    }
    // Returning goes on with the program; Xlib's default handler would end it here.
    return 0;
}

int onXIOError(Display*)
{
    // Xlib ends the process once this returns: the log at least tells why.
    Log::error("irr_driver", "The connection to the X server was lost; the game cannot go on.");
    std::fflush(stdout);
    return 0;
}

/** Whether the event is the window manager's close request. */
bool isCloseRequest(const XClientMessageEvent& message)
{
    return g_protocols != 0 && message.message_type == g_protocols && message.format == 32 &&
           Atom(message.data.l[0]) == g_delete_window;
}
} // namespace

void WindowCloseWatch::installErrorHandlers()
{
    if (g_handlers_installed)
        return;
    g_handlers_installed = true;
    XSetErrorHandler(onXError);
    XSetIOErrorHandler(onXIOError);
}

void WindowCloseWatch::setWindow(void* display, unsigned long window)
{
    g_display = static_cast<Display*>(display);
    g_window = display ? Window(window) : 0;
    g_check_window = false;
    if (g_display && g_window)
    {
        g_protocols = XInternAtom(g_display, "WM_PROTOCOLS", False);
        g_delete_window = XInternAtom(g_display, "WM_DELETE_WINDOW", False);
        // The destruction of the window is reported to the game (the engine selects these
        // events too; selecting them again changes nothing for it).
        XWindowAttributes attributes;
        if (XGetWindowAttributes(g_display, g_window, &attributes))
            XSelectInput(g_display, g_window, attributes.your_event_mask | StructureNotifyMask);
        // The process that owns the window, as window managers (and test harnesses sharing a
        // display) look for it.
        const long pid = long(getpid());
        XChangeProperty(g_display, g_window, XInternAtom(g_display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
        XFlush(g_display);
    }
}

bool WindowCloseWatch::poll()
{
    if (!g_close && !g_lost && g_display && g_window)
        readEvents();
    if (g_lost && !g_lost_reported)
    {
        g_lost_reported = true;
        Log::warn("irr_driver", "The game's window is gone; the game ends as after a close request.");
    }
    return g_close || g_lost;
}

void WindowCloseWatch::readEvents()
{
    // One flush and read of the connection first: with no event at all (most frames) there is
    // nothing to take. Each look-up below that finds nothing flushes and reads the connection
    // again, a handful of system calls that cost about 2 % of a split-screen frame.
    if (XEventsQueued(g_display, QueuedAfterFlush) == 0 && !g_check_window)
        return;
    XEvent event;
    // Other client messages (none are expected) go back to the queue in their order.
    std::vector<XEvent> others;
    while (XCheckTypedWindowEvent(g_display, g_window, ClientMessage, &event))
    {
        if (isCloseRequest(event.xclient))
            g_close = true;
        else
            others.push_back(event);
    }
    for (auto it = others.rbegin(); it != others.rend(); ++it)
        XPutBackEvent(g_display, &*it);
    if (XCheckTypedWindowEvent(g_display, g_window, DestroyNotify, &event))
        g_lost = true;
    if (g_check_window && !g_lost)
    {
        g_check_window = false;
        // A round trip: an error about the window reaches the handler before this returns.
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(g_display, g_window, &attributes))
            g_lost = true;
    }
}

bool WindowCloseWatch::closeNoticed()
{
    return g_close || g_lost;
}

bool WindowCloseWatch::windowLost()
{
    return g_lost;
}

int WindowCloseWatch::errorCount()
{
    return g_errors;
}

void WindowCloseWatch::noticeClose()
{
    g_close = true;
}

void WindowCloseWatch::reset()
{
    g_close = false;
    g_lost = false;
    g_check_window = false;
    g_lost_reported = false;
    g_errors = 0;
}

bool WindowCloseWatch::screenSize(int* width, int* height)
{
    Display* display = g_held ? g_held : XOpenDisplay(nullptr);
    if (!display)
        return false;
    *width = DisplayWidth(display, DefaultScreen(display));
    *height = DisplayHeight(display, DefaultScreen(display));
    if (display != g_held)
        XCloseDisplay(display);
    return *width > 0 && *height > 0;
}

WindowCloseWatch::ServerHold::ServerHold()
{
    if (g_held)
        return; // an outer hold keeps the server already
    g_held = XOpenDisplay(nullptr);
    m_display = g_held;
}

WindowCloseWatch::ServerHold::~ServerHold()
{
    if (!m_display)
        return;
    g_held = nullptr;
    XCloseDisplay(static_cast<Display*>(m_display));
}
