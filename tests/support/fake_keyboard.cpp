#include "support/fake_keyboard.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <unistd.h>

#include <vector>

namespace TestEnv
{
FakeKeyboard::FakeKeyboard(const std::string& display)
{
    Display* d = XOpenDisplay(display.c_str());
    if (!d)
        return;
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(d, &event_base, &error_base, &major, &minor))
    {
        XCloseDisplay(d);
        return;
    }
    m_display = d;
}

FakeKeyboard::~FakeKeyboard()
{
    close();
}

void FakeKeyboard::close()
{
    Display* d = static_cast<Display*>(m_display);
    if (!d)
        return;
    m_display = nullptr;
    // The test's X server is stopped together with the game. Closing a connection to a server that
    // has gone is a fatal I/O error to Xlib, which ends this whole process: only a live connection
    // is closed; of a dead one only the socket, and Xlib's record of it is kept (not a leak).
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    if (poll(&fd, 1, 0) >= 0 && !(fd.revents & (POLLHUP | POLLERR | POLLNVAL)))
    {
        XCloseDisplay(d);
        return;
    }
    ::close(ConnectionNumber(d));
    static std::vector<Display*> gone;
    gone.push_back(d);
}

bool FakeKeyboard::key(const std::string& key, bool down)
{
    Display* d = static_cast<Display*>(m_display);
    if (!d)
        return false;
    const KeySym sym = XStringToKeysym(key.c_str());
    if (sym == NoSymbol)
        return false;
    const KeyCode code = XKeysymToKeycode(d, sym);
    if (code == 0)
        return false;
    if (!XTestFakeKeyEvent(d, code, down ? True : False, CurrentTime))
        return false;
    XFlush(d);
    return true;
}
} // namespace TestEnv
