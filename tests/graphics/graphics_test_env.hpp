// Test helpers for the graphics driver: small generated meshes, zip archives and images, and fixtures over temporary game folders.
#pragma once

#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/engine.hpp"
#include "io/file_manager.hpp"
#include "race/profile_world.hpp"
#include "support/byte_writer.hpp"
#include "support/game_dirs.hpp"
#include "support/leak_check_off.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace GraphicsTest
{
/** Keeps the leak checker off while drawing with Mesa; keep its scope to the drawing calls. */
using MesaDrawScope = TestEnv::LeakCheckOff;

// ---- little-endian byte writers ----
using ByteWriter::chunk;
using ByteWriter::putF32;
using ByteWriter::putStr;
using ByteWriter::putU16;
using ByteWriter::putU32;

/** A static ".b3d" model: one textured quad of `size` × `size` in the xy plane facing -z (the
 *  camera of the render-to-texture preview looks at it), or with `quads` quads side by side.
 *  Without a texture name the brush has no texture; with a `lightmap` its second layer has that
 *  texture, over a second set of texture coordinates. */
inline std::string makeB3D(const std::string& texture, float size = 10.0f, int quads = 1,
                           const std::string& lightmap = "")
{
    std::string texs;
    for (const std::string& name : {texture, lightmap})
    {
        if (name.empty())
            continue;
        putStr(texs, name);
        putU32(texs, 1); // colour
        putU32(texs, 2); // multiply
        for (float f : {0.0f, 0.0f, 1.0f, 1.0f, 0.0f})
            putF32(texs, f);
    }
    const uint32_t layers = lightmap.empty() ? 1 : 2;
    std::string brus;
    putU32(brus, layers);
    putStr(brus, "brush");
    for (float f : {1.0f, 1.0f, 1.0f, 1.0f, 0.0f})
        putF32(brus, f);
    putU32(brus, 1); // blend
    putU32(brus, 0); // fx
    putU32(brus, texture.empty() ? uint32_t(-1) : 0);
    if (layers == 2)
        putU32(brus, texture.empty() ? 0 : 1);

    std::string vrts;
    putU32(vrts, 1);      // normals
    putU32(vrts, layers); // sets of texture coordinates
    putU32(vrts, 2);      // of two values
    std::string tris;
    putU32(tris, uint32_t(-1));
    const float h = size / 2;
    for (int q = 0; q < quads; q++)
    {
        const float x0 = -h + q * size;
        const float corners[4][4] = {{x0, -h, 0, 1}, {x0, h, 0, 0}, {x0 + size, h, 1, 0}, {x0 + size, -h, 1, 1}};
        for (const auto& c : corners)
        {
            for (float f : {c[0], c[1], 0.0f, 0.0f, 0.0f, -1.0f, c[2], c[3]})
                putF32(vrts, f);
            if (layers == 2)
                for (float f : {c[2], c[3]})
                    putF32(vrts, f);
        }
        const uint32_t b = uint32_t(4 * q);
        for (uint32_t i : {b, b + 1, b + 2, b, b + 2, b + 3})
            putU32(tris, i);
    }
    std::string mesh;
    putU32(mesh, 0);
    mesh += chunk("VRTS", vrts) + chunk("TRIS", tris);

    std::string node;
    putStr(node, "root");
    for (float f : {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f})
        putF32(node, f);
    node += chunk("MESH", mesh);

    std::string bb3d;
    putU32(bb3d, 1);
    bb3d += chunk("TEXS", texs) + chunk("BRUS", brus) + chunk("NODE", node);
    return chunk("BB3D", bb3d);
}

/** A zip archive with stored (uncompressed) entries, in the given order. */
inline std::string makeZip(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string out, central;
    for (const auto& [name, data] : entries)
    {
        const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
        const uint32_t offset = uint32_t(out.size());
        putU32(out, 0x04034b50);
        for (uint16_t v : {20, 0, 0, 0, 0})
            putU16(out, v);
        putU32(out, crc);
        putU32(out, uint32_t(data.size()));
        putU32(out, uint32_t(data.size()));
        putU16(out, uint16_t(name.size()));
        putU16(out, 0);
        out += name + data;

        putU32(central, 0x02014b50);
        for (uint16_t v : {20, 20, 0, 0, 0, 0})
            putU16(central, v);
        putU32(central, crc);
        putU32(central, uint32_t(data.size()));
        putU32(central, uint32_t(data.size()));
        putU16(central, uint16_t(name.size()));
        for (uint16_t v : {0, 0, 0, 0})
            putU16(central, v);
        putU32(central, 0);
        putU32(central, offset);
        central += name;
    }
    const uint32_t central_offset = uint32_t(out.size());
    out += central;
    putU32(out, 0x06054b50);
    putU16(out, 0);
    putU16(out, 0);
    putU16(out, uint16_t(entries.size()));
    putU16(out, uint16_t(entries.size()));
    putU32(out, uint32_t(central.size()));
    putU32(out, central_offset);
    putU16(out, 0);
    return out;
}

/** Writes a 32-bit ARGB image through the engine's PNG writer; pixels row by row. */
inline bool writePng(const std::string& path, irr::u32 w, irr::u32 h, const std::vector<irr::video::SColor>& pixels)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    irr::video::IVideoDriver* driver = irr_driver->getVideoDriver();
    irr::video::IImage* img = driver->createImage(irr::video::ECF_A8R8G8B8, irr::core::dimension2du(w, h));
    for (irr::u32 y = 0; y < h; y++)
        for (irr::u32 x = 0; x < w; x++)
            img->setPixel(x, y, pixels[y * w + x]);
    const bool ok = driver->writeImageToFile(img, path.c_str());
    img->drop();
    return ok;
}

/** Draws the scene through a square render target of `size` pixels cleared to `clear` and
 *  returns its pixels row by row; empty, with a test failure, when the driver has no render
 *  target or cannot read it back. With a `picture_name` the picture is also kept as
 *  <picture_name>.png in the temporary folder "quavaro-test-pictures". */
inline std::vector<irr::video::SColor> drawSceneToTarget(irr::u32 size, irr::video::SColor clear,
                                                         const std::string& picture_name = "")
{
    using namespace irr;
    std::vector<video::SColor> pixels;
    video::IVideoDriver* driver = irr_driver->getVideoDriver();
    video::ITexture* target = driver->addRenderTargetTexture(core::dimension2du(size, size), "scene_picture");
    if (!target)
    {
        ADD_FAILURE() << "no render target";
        return pixels;
    }
    driver->beginScene(true, true, clear);
    driver->setRenderTarget(target, true, true, clear);
    irr_driver->getSceneManager()->drawAll();
    driver->setRenderTarget(0, false, false, 0);
    driver->endScene();
    const u8* data = static_cast<const u8*>(target->lock(video::ETLM_READ_ONLY));
    if (!data)
    {
        ADD_FAILURE() << "the render target cannot be read back";
        driver->removeTexture(target);
        return pixels;
    }
    const video::ECOLOR_FORMAT format = target->getColorFormat();
    for (u32 y = 0; y < size; y++)
    {
        const u8* row = data + y * target->getPitch();
        for (u32 x = 0; x < size; x++)
        {
            if (format == video::ECF_A8R8G8B8)
                pixels.push_back(video::SColor(reinterpret_cast<const u32*>(row)[x]));
            else
                pixels.push_back(video::SColor(255, row[3 * x + 2], row[3 * x + 1], row[3 * x]));
        }
    }
    target->unlock();
    driver->removeTexture(target);
    if (!picture_name.empty())
    {
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "quavaro-test-pictures";
        writePng((dir / (picture_name + ".png")).string(), size, size, pixels);
    }
    return pixels;
}

/** Whether a line of the captured output contains the text. */
inline bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

/** The video settings the tests change, restored afterwards. */
inline void revertVideoSettings()
{
    UserConfigParams::m_width.revertToDefaults();
    UserConfigParams::m_height.revertToDefaults();
    UserConfigParams::m_fullscreen.revertToDefaults();
    UserConfigParams::m_prev_width.revertToDefaults();
    UserConfigParams::m_prev_height.revertToDefaults();
    UserConfigParams::m_prev_fullscreen.revertToDefaults();
    UserConfigParams::m_antialiasing.revertToDefaults();
    UserConfigParams::m_fbo.revertToDefaults();
    UserConfigParams::m_vsync.revertToDefaults();
    ProfileWorld::m_no_graphics = false;
}

/** Temporary game folders; the driver and the file manager are deleted after each test. */
class GameDirsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // A new window builds the GUI on it (fonts, skin): it goes before the window.
        GUIEngine::cleanUp();
        TestEnv::stopFileManager();
        revertVideoSettings();
    }

    /** Writes a file below the temporary folder and returns its path. */
    std::string write(const std::string& relative, const std::string& content) const
    {
        return m_dirs.tmp().write(relative, content);
    }
    std::string tmp() const { return m_dirs.tmp().str(); }
    /** The data folder the file manager searches ("<root>/data/"). */
    std::string dataDir() const { return tmp() + "data/data/"; }
    /** Copies the shipped skins, fonts and loading picture into the data folder: what the GUI
     *  needs to be built on a (new) window. */
    void copyGUIData() const
    {
        namespace fs = std::filesystem;
        const std::string from = TestEnv::repositoryDataDir();
        fs::create_directories(dataDir() + "gui");
        fs::copy(from + "/gui/skins", dataDir() + "gui/skins", fs::copy_options::recursive);
        fs::copy(from + "/fonts", dataDir() + "fonts", fs::copy_options::recursive);
        fs::copy_file(from + "/gui/loading.png", dataDir() + "gui/loading.png");
    }

    TestEnv::GameDirs m_dirs;
};

/** The graphics driver (window-less) and the file manager, without any display. */
class NullDeviceTest : public GameDirsTest
{
protected:
    void SetUp() override
    {
        for (const char* dir : {"textures/deprecated", "gui", "models", "music"})
            std::filesystem::create_directories(dataDir() + dir);
        TestEnv::startFileManager();
        file_manager->reInit();
    }

    TestEnv::ScopedEnv m_no_display{"DISPLAY", std::nullopt};
};

/** The driver with a real OpenGL window under the X server of DISPLAY (test.sh starts Xvfb);
 *  skipped without one. Mesa's allocations (see MesaDrawScope) are not reported as leaks for the
 *  whole test: texture uploads, read-backs and draws all make them. The window-less tests check
 *  the same code for leaks. */
class OpenGLTest : public GameDirsTest
{
protected:
    void TearDown() override
    {
        GameDirsTest::TearDown();
        m_mesa.reset();
    }

    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display";
        m_mesa = std::make_unique<MesaDrawScope>();
        for (const char* dir : {"textures/deprecated", "gui", "models", "music"})
            std::filesystem::create_directories(dataDir() + dir);
        TestEnv::startFileManager();
        irr_driver->initDevice();
        ASSERT_EQ(irr_driver->getVideoDriver()->getDriverType(), irr::video::EDT_OPENGL);
    }

    std::unique_ptr<MesaDrawScope> m_mesa;
};
} // namespace GraphicsTest
