// Pictures drawn in a real OpenGL window: the set-up and the back buffer's read-back.
#include "support/window_picture.hpp"

#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "io/file_manager.hpp"
#include "support/test_env.hpp"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

// After the test framework: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace irr;

namespace TestEnv
{
// Reads the top left width x height part of the window as RGB bytes, top row first. OpenGL counts
// rows from the bottom, so with a window 600 high and a height of 200 the read starts at row 400.
std::vector<unsigned char> readBackBuffer(video::IVideoDriver* driver, int width, int height)
{
    const size_t row = size_t(width) * 3;
    std::vector<unsigned char> raw(row * size_t(height)), rgb(raw.size());
    glReadBuffer(GL_BACK);
    // The default alignment of 4 would pad rows: a width of 101 needs 303 bytes but would take
    // 304, running past the end of raw.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const int window_height = int(driver->getScreenSize().Height);
    glReadPixels(0, window_height - height, width, height, GL_RGB, GL_UNSIGNED_BYTE, raw.data());
    // Turns the rows over: with a height of 3, row 0 of rgb comes from row 2 of raw.
    for (int y = 0; y < height; y++)
        std::copy(raw.begin() + long(height - 1 - y) * long(row), raw.begin() + long(height - y) * long(row),
                  rgb.begin() + long(y) * long(row));
    return rgb;
}

bool savePicture(video::IVideoDriver* driver, const std::vector<unsigned char>& rgb, int width, int height,
                 const std::string& file)
{
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    // With both flags false the image copies the pixels, so rgb stays the caller's and the
    // const_cast leads to no write.
    video::IImage* image = driver->createImageFromData(video::ECF_R8G8B8, core::dimension2du(width, height),
                                                       const_cast<unsigned char*>(rgb.data()), false, false);
    if (!image)
        return false;
    const bool ok = driver->writeImageToFile(image, file.c_str());
    image->drop();
    return ok;
}

std::string pictureDir(const char* variable, const std::string& fallback)
{
    const char* set = std::getenv(variable);
    // A set variable is used as it stands; only the fallback is placed below the current folder.
    return set ? std::string(set) : (std::filesystem::current_path() / fallback).string();
}

WindowPicture::WindowPicture(int width, int height, bool reinit_file_manager)
{
    // A width or height of 0 or less keeps the configured size. The size has to be in place before
    // initDevice runs.
    if (width > 0 && height > 0)
    {
        UserConfigParams::m_width = width;
        UserConfigParams::m_height = height;
    }
    m_dirs.emplace(std::filesystem::path(repositoryDataDir()).parent_path().string());
    startFileManager();
    if (reinit_file_manager)
        file_manager->reInit();
    irr_driver->initDevice();
    video::IVideoDriver* driver = irr_driver->getVideoDriver();
    if (!driver || driver->getDriverType() != video::EDT_OPENGL)
    {
        // A constructor cannot use the ASSERT macros, so the failure is recorded and the object is
        // left without m_driver being assigned here.
        ADD_FAILURE() << "the window has no OpenGL driver";
        return;
    }
    m_driver = driver;
}

WindowPicture::~WindowPicture()
{
    // The game folders' end deletes the driver and the file manager still up.
    m_dirs.reset();
    // This goes back to the defaults, not to the values held before the constructor.
    UserConfigParams::m_width.revertToDefaults();
    UserConfigParams::m_height.revertToDefaults();
}

// Pixel (x, y) is at y * width + x, in the X server's own pixel format. An empty result means that
// there was no X window or no image.
std::vector<unsigned long> serverPicture(irr::video::IVideoDriver* driver, int width, int height)
{
    const irr::video::SExposedVideoData& data = driver->getExposedVideoData();
    Display* display = static_cast<Display*>(data.OpenGLLinux.X11Display);
    const Window window = Window(data.OpenGLLinux.X11Window);
    std::vector<unsigned long> pixels;
    if (!display || !window)
        return pixels;
    // Waits until the server has handled the requests sent so far, so that the image includes
    // them.
    XSync(display, False);
    // The rectangle must lie inside the window, or the request ends in an X error.
    XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image)
        return pixels;
    pixels.reserve(size_t(width) * height);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            pixels.push_back(XGetPixel(image, x, y));
    XDestroyImage(image);
    return pixels;
}
} // namespace TestEnv
