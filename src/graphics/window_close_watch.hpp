// WindowCloseWatch: notices that the game's window was asked to close or is gone, at any moment
// (also while loading, when no frame runs), and handles the X server's errors itself.
#pragma once

#include <string>

/** Watches the game's one X window.
 *
 *  The engine acts on the window manager's close request only inside its per-frame event pump,
 *  and Xlib's default error handler ends the process (exit status 1, nothing saved) on the first
 *  error, for example when another client destroyed the window. This watch installs the game's
 *  own error handler, which logs each error and notes when the game's window is gone, and can be
 *  polled between loading steps: it takes only the close requests and the window's destruction
 *  off the event queue and leaves every other event for the engine.
 *
 *  The state is process-wide, like Xlib's error handler. */
class WindowCloseWatch
{
public:
    /** Installs the game's X error handlers (once; later calls do nothing). */
    static void installErrorHandlers();
    /** Watches `window` of the Xlib connection `display`; null and 0 stop watching (a window
     *  that is replaced or closed by the game itself). A close already noticed stays noticed. */
    static void setWindow(void* display, unsigned long window);

    /** Whether the window was asked to close or is gone. Reads the pending events of the
     *  window's connection without waiting and without dispatching any other event. */
    static bool poll();
    /** Whether a close was noticed, without reading the connection. */
    static bool closeNoticed();
    /** Whether the window was destroyed by another client (or the X server refused it). */
    static bool windowLost();
    /** The number of X errors the handler received since the start. */
    static int errorCount();

    /** The size of the default screen of the X display the game opens its window on; false
     *  without a display. Asked through the held connection while a `ServerHold` lives. */
    static bool screenSize(int* width, int* height);

    /** Holds a connection to the X server of the game's display while it lives (none without a
     *  display). An X server resets itself whenever its last client leaves: it drops everything
     *  its clients made and builds its screens and keyboard map anew, which takes a private
     *  virtual server (the tests', the benchmarks') from a tenth to half a second, while a new
     *  client's connection waits. The engine asks for the video modes through a connection of
     *  its own that it closes at once, and an old window goes before the new one comes: held
     *  around the making of a window, this connection keeps the server from resetting in
     *  between. One hold at a time. */
    class ServerHold
    {
    public:
        ServerHold();
        ~ServerHold();
        ServerHold(const ServerHold&) = delete;
        ServerHold& operator=(const ServerHold&) = delete;
        /** Whether a connection is held. */
        bool connected() const { return m_display != nullptr; }

    private:
        void* m_display = nullptr;
    };

    /** Marks the window as closed, as a close request would (used by the game's own quit paths
     *  and by tests). */
    static void noticeClose();
    /** Forgets a noticed close and the error count (for tests that run several games in one
     *  process). */
    static void reset();

private:
    /** Takes the close requests and the destruction of the window off the connection. */
    static void readEvents();
};
