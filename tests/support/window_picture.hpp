// Test helper for pictures drawn in a real OpenGL window (under Xvfb): the game's folders over the
// shipped data with the file manager and the window, and the read-back of the window's back buffer.
#pragma once

#include "support/game_dirs.hpp"
#include "support/leak_check_off.hpp"

#include <irrlicht.h>

#include <optional>
#include <string>
#include <vector>

namespace TestEnv
{
/** The `width` x `height` pixels at the top left of the window's back buffer as RGB bytes, rows
 *  from the top (OpenGL reads them from the bottom). Call it before `endScene` swaps the buffers. */
std::vector<unsigned char> readBackBuffer(irr::video::IVideoDriver* driver, int width, int height);

/** What the window shows as the X server has it (not the GL back buffer): the pixel values of its
 *  top left `width` x `height`, rows from the top; empty when it cannot be read. Only what no other
 *  window covers has a picture: give the test a display of its own (`OwnDisplay`). */
std::vector<unsigned long> serverPicture(irr::video::IVideoDriver* driver, int width, int height);

/** Writes an RGB picture (rows from the top) as a PNG file, creating its folder; false on failure. */
bool savePicture(irr::video::IVideoDriver* driver, const std::vector<unsigned char>& rgb, int width, int height,
                 const std::string& file);

/** The folder the pictures of a test run go to: $<variable> if it is set, else <cwd>/<fallback>. */
std::string pictureDir(const char* variable, const std::string& fallback);

/**
 * What a picture test draws with: the leak checker off for Mesa, the window size in the settings,
 * (kept when either is 0), the game's folders over the shipped data, the file manager (its search lists filled with
 * `reinit_file_manager`, as once the game's window is open) and the OpenGL window. The settings
 * are restored and the driver and file manager deleted when it goes. `ok()` is false, with a test
 * failure, when the window is not an OpenGL one.
 */
class WindowPicture
{
public:
    WindowPicture(int width, int height, bool reinit_file_manager = false);
    ~WindowPicture();
    WindowPicture(const WindowPicture&) = delete;
    WindowPicture& operator=(const WindowPicture&) = delete;

    bool ok() const { return m_driver != nullptr; }
    irr::video::IVideoDriver* driver() const { return m_driver; }
    const GameDirs& dirs() const { return *m_dirs; }

private:
    LeakCheckOff m_leak_check_off;
    std::optional<GameDirs> m_dirs;
    irr::video::IVideoDriver* m_driver = nullptr;
};
} // namespace TestEnv
