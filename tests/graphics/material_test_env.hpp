// Test helper: temporary game folders with the graphics driver, the file manager and the material manager.
#pragma once

#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/material_manager.hpp"
#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "support/game_dirs.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace MaterialTestEnv
{
/** Fresh game folders, the null graphics device, the file manager and an empty material manager
 *  for every test; the graphics settings the materials read are restored afterwards. */
class MaterialTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestEnv::startFileManager();
        file_manager->reInit();
        material_manager = new MaterialManager();
    }
    void TearDown() override
    {
        delete material_manager;
        material_manager = nullptr;
        TestEnv::stopFileManager();
        UserConfigParams::m_pixel_shaders = m_pixel_shaders;
        UserConfigParams::m_anisotropic = m_anisotropic;
        UserConfigParams::m_trilinear = m_trilinear;
        UserConfigParams::m_graphical_effects = m_graphical_effects;
    }

    /** The data folder ("<root>/data/"). */
    std::string dataDir() const { return (m_dirs.tmp().path() / "data" / "data").string() + "/"; }
    std::string textureDir() const { return dataDir() + "textures/"; }

    /** Writes a file below the data folder and returns its path. */
    std::string writeData(const std::string& relative, const std::string& content) const
    {
        return m_dirs.tmp().write("data/data/" + relative, content);
    }

    /** Writes a PNG of the given size below the data folder; `color` gives each pixel. */
    std::string writeImage(const std::string& relative, unsigned w, unsigned h,
                           const std::function<irr::video::SColor(unsigned, unsigned)>& color) const
    {
        const std::string path = writeData(relative, "");
        irr::video::IVideoDriver* driver = irr_driver->getVideoDriver();
        irr::video::IImage* image =
            driver->createImage(irr::video::ECF_A8R8G8B8, irr::core::dimension2d<irr::u32>(w, h));
        for (unsigned y = 0; y < h; y++)
            for (unsigned x = 0; x < w; x++)
                image->setPixel(x, y, color(x, y));
        EXPECT_TRUE(driver->writeImageToFile(image, path.c_str()));
        image->drop();
        return path;
    }
    std::string writeTexture(const std::string& name, irr::video::SColor c = irr::video::SColor(255, 200, 100, 50))
    {
        return writeImage("textures/" + name, 4, 4, [c](unsigned, unsigned) { return c; });
    }

    /** Parses an XML text (written to a temporary file). */
    std::unique_ptr<XMLNode> parse(const std::string& xml)
    {
        const std::string path = m_dirs.tmp().write("xml/" + std::to_string(m_xml_count++) + ".xml", xml);
        return std::unique_ptr<XMLNode>(file_manager->createXMLTree(path));
    }

    TestEnv::GameDirs m_dirs;

private:
    int m_xml_count = 0;
    bool m_pixel_shaders = UserConfigParams::m_pixel_shaders;
    int m_anisotropic = UserConfigParams::m_anisotropic;
    bool m_trilinear = UserConfigParams::m_trilinear;
    bool m_graphical_effects = UserConfigParams::m_graphical_effects;
};

/** Runs f and returns what it wrote to standard output (where the log goes). */
template <typename F> std::string stdoutOf(F&& f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

/** Runs f and returns what it wrote to the standard error stream. */
template <typename F> std::string stderrOf(F&& f)
{
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}
} // namespace MaterialTestEnv
