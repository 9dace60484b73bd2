// Test helper: key presses and releases sent to an X server through its XTest extension, the way
// xdotool sends them, but over one open connection: a fraction of a millisecond a key where
// starting an xdotool process takes tens of milliseconds. For drivers that answer every frame.
#pragma once

#include <string>

namespace TestEnv
{
class FakeKeyboard
{
public:
    /** Connects to the X server `display` (e.g. ":91"); see ok(). */
    explicit FakeKeyboard(const std::string& display);
    ~FakeKeyboard();
    FakeKeyboard(const FakeKeyboard&) = delete;
    FakeKeyboard& operator=(const FakeKeyboard&) = delete;

    /** Whether the server was reached and has the XTest extension. */
    bool ok() const { return m_display != nullptr; }

    /** Presses (`down`) or releases the key of the X key name `key` ("Up", "Left", "space", …)
     *  for the window that has the keyboard focus, and sends it at once. False when the key name is
     *  unknown or there is no connection. */
    bool key(const std::string& key, bool down);

    /** Closes the connection (also one to a server that has gone away); key() fails afterwards. */
    void close();

private:
    void* m_display = nullptr;
};
} // namespace TestEnv
