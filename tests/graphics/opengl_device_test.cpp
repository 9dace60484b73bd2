// Tests of the graphics driver with a real OpenGL window under Xvfb: the device, render-to-texture, texture conversions and a change of mode.
#include "config/user_config.hpp"
#include "graphics/graphics_rebuild.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/material_manager.hpp"
#include "input/input_manager.hpp"
#include "utils/vec3.hpp"

#include "graphics_test_env.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <X11/Xlib.h>

using namespace irr;
using GraphicsTest::contains;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace
{
/** The size of the X server's default screen, 0 x 0 without a display. */
core::dimension2du xScreenSize()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return core::dimension2du(0, 0);
    const int screen = DefaultScreen(display);
    const core::dimension2du size(DisplayWidth(display, screen), DisplayHeight(display, screen));
    XCloseDisplay(display);
    return size;
}

class OpenGLDeviceTest : public GraphicsTest::OpenGLTest
{
protected:
    void TearDown() override
    {
        // A change of mode builds a new input manager and material manager for the new window,
        // as the game keeps them until it ends: they go with the test, or a later test in the
        // same process finds an input manager (and players joining from it) it never made.
        delete input_manager;
        input_manager = nullptr;
        delete material_manager;
        material_manager = nullptr;
        OpenGLTest::TearDown();
    }

    /** The pixels of a texture read back from the graphics card, row by row. */
    static std::vector<video::SColor> readBack(video::ITexture* t)
    {
        std::vector<video::SColor> out;
        const void* data = t->lock(video::ETLM_READ_ONLY);
        if (!data)
            return out;
        const core::dimension2du size = t->getSize();
        const video::ECOLOR_FORMAT format = t->getColorFormat();
        for (u32 y = 0; y < size.Height; y++)
        {
            const u8* row = static_cast<const u8*>(data) + y * t->getPitch();
            for (u32 x = 0; x < size.Width; x++)
            {
                if (format == video::ECF_A8R8G8B8)
                    out.push_back(video::SColor(reinterpret_cast<const u32*>(row)[x]));
                else if (format == video::ECF_A1R5G5B5)
                    out.push_back(video::A1R5G5B5toA8R8G8B8(reinterpret_cast<const u16*>(row)[x]));
                else
                    out.push_back(video::SColor(255, row[3 * x + 2], row[3 * x + 1], row[3 * x]));
            }
        }
        t->unlock();
        return out;
    }
};
} // namespace

TEST_F(OpenGLDeviceTest, OpensTheConfiguredWindowWithGLSL)
{
    video::IVideoDriver* driver = irr_driver->getVideoDriver();
    EXPECT_EQ(driver->getScreenSize(), core::dimension2du(1024, 768));
    // Mesa's software renderer runs GLSL and non-power-of-two textures.
    EXPECT_TRUE(irr_driver->isGLSL());
    EXPECT_TRUE(irr_driver->supportsSplatting());
    EXPECT_TRUE(irr_driver->getDevice()->run());
    for (const IrrDriver::VideoMode& mode : irr_driver->getVideoModes())
    {
        EXPECT_GE(mode.width, 800);
        EXPECT_GE(mode.height, 600);
    }
    // The engine defaults of the game.
    EXPECT_TRUE(driver->getTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS));
    EXPECT_TRUE(driver->getTextureCreationFlag(video::ETCF_OPTIMIZED_FOR_QUALITY));
    EXPECT_FALSE(driver->queryFeature(video::EVDF_FRAMEBUFFER_OBJECT)) << "frame buffer objects are off by default";
    EXPECT_TRUE(irr_driver->getSceneManager()->getParameters()->getAttributeAsBool(
        scene::B3D_LOADER_IGNORE_MIPMAP_FLAG));
    EXPECT_TRUE(irr_driver->isPointerShown());
}

TEST_F(OpenGLDeviceTest, RendersAModelIntoATexture)
{
    // A lit white quad in front of the preview camera.
    scene::SMesh* mesh = irr_driver->createTexturedQuadMesh(nullptr, 40, 40);
    video::S3DVertex* v = static_cast<video::S3DVertex*>(mesh->getMeshBuffer(0)->getVertices());
    for (int i = 0; i < 4; i++)
    {
        v[i].Pos += core::vector3df(0, 10, 0);
        v[i].Normal = core::vector3df(0, 0, 1);
        v[i].Color = video::SColor(255, 255, 255, 255);
    }
    mesh->getMeshBuffer(0)->getMaterial().BackfaceCulling = false;

    IrrDriver::RTTProvider rtt(core::dimension2du(128, 128), "preview", /*persistent*/ false);
    ASSERT_NE(rtt.getTexture(), nullptr);
    irr_driver->getVideoDriver()->setRenderTarget(0, false, false, 0);
    PtrVector<scene::IMesh, NON_OWNING> meshes;
    meshes.push_back(mesh);
    std::vector<Vec3> positions = {Vec3(0, 0, 0)};
    std::vector<Vec3> scales = {Vec3(1, 1, 1)};
    rtt.setupRTTScene(meshes, positions, scales, {-1});
    // The preview camera takes the square texture's shape, not the 4:3 window's.
    ASSERT_NE(irr_driver->getSceneManager()->getActiveCamera(), nullptr);
    EXPECT_FLOAT_EQ(1.0f, irr_driver->getSceneManager()->getActiveCamera()->getAspectRatio());

    video::IVideoDriver* driver = irr_driver->getVideoDriver();
    driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
    video::ITexture* texture = rtt.renderToTexture(45);
    driver->endScene();
    ASSERT_EQ(texture, rtt.getTexture());

    const std::vector<video::SColor> pixels = readBack(texture);
    ASSERT_EQ(pixels.size(), 128u * 128u);
    // Cleared to transparent black (a target without alpha reads it back opaque).
    int drawn = 0;
    for (const video::SColor& c : pixels)
    {
        if ((c.color & 0x00FFFFFF) != 0)
            drawn++;
    }
    EXPECT_GT(drawn, 128 * 128 / 10) << "the model covers part of the texture";
    EXPECT_LT(drawn, 128 * 128) << "the model does not cover all of it";

    rtt.tearDownRTTScene();
    mesh->drop();
}

TEST_F(OpenGLDeviceTest, PremultiplyAndPreDivideWhileLoading)
{
    const std::vector<video::SColor> pixels = {video::SColor(128, 200, 100, 50), video::SColor(64, 32, 16, 255)};
    const std::string png = tmp() + "glow.png";
    ASSERT_TRUE(GraphicsTest::writePng(png, 2, 1, pixels));
    // The same image under a name that does not end with ".png".
    const std::string other = write("glow.data", TestEnv::readFile(png));

    const struct
    {
        std::string file;
        bool premul, prediv;
        video::SColor expected0, expected1;
    } cases[] = {
        {png, true, false, video::SColor(128, 100, 50, 25), video::SColor(64, 8, 4, 64)},
        {png, true, true, video::SColor(128, 100, 50, 25), video::SColor(64, 8, 4, 64)},
        {other, true, false, pixels[0], pixels[1]},
        {other, true, true, video::SColor(128, 142, 199, 99), video::SColor(64, 127, 63, 1016 & 0xFF)},
        {png, false, true, video::SColor(128, 142, 199, 99), video::SColor(64, 127, 63, 1016 & 0xFF)},
    };
    for (const auto& c : cases)
    {
        video::ITexture* t = irr_driver->getTexture(c.file, c.premul, c.prediv);
        ASSERT_NE(t, nullptr) << c.file;
        const std::vector<video::SColor> got = readBack(t);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].color, c.expected0.color) << c.file << " " << c.premul << c.prediv;
        EXPECT_EQ(got[1].color, c.expected1.color) << c.file << " " << c.premul << c.prediv;
        irr_driver->removeTexture(t);
    }
}

TEST_F(OpenGLDeviceTest, MaskGivesTheAlphaFromTheMasksRedChannel)
{
    const std::string source = tmp() + "sign.png";
    ASSERT_TRUE(GraphicsTest::writePng(source, 2, 2,
                                       {video::SColor(255, 10, 20, 30), video::SColor(255, 40, 50, 60),
                                        video::SColor(255, 70, 80, 90), video::SColor(255, 100, 110, 120)}));
    const std::string mask = tmp() + "mask.png";
    ASSERT_TRUE(GraphicsTest::writePng(mask, 2, 2,
                                       {video::SColor(255, 0, 255, 255), video::SColor(255, 255, 0, 0),
                                        video::SColor(0, 128, 0, 0), video::SColor(255, 7, 0, 0)}));
    video::ITexture* texture = irr_driver->getTexture(source);
    ASSERT_NE(texture, nullptr);
    video::ITexture* masked = irr_driver->applyMask(texture, mask);
    ASSERT_NE(masked, nullptr);
    EXPECT_EQ(std::string(masked->getName().getPath().c_str()), "sign.png");
    const std::vector<video::SColor> got = readBack(masked);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].color, video::SColor(0, 10, 20, 30).color);
    EXPECT_EQ(got[1].color, video::SColor(255, 40, 50, 60).color);
    EXPECT_EQ(got[2].color, video::SColor(128, 70, 80, 90).color);
    EXPECT_EQ(got[3].color, video::SColor(7, 100, 110, 120).color);

    CaptureStdout();
    EXPECT_EQ(irr_driver->applyMask(texture, tmp() + "no_mask.png"), nullptr);
    GetCapturedStdout();
    EXPECT_EQ(irr_driver->applyMask(nullptr, mask), nullptr);
}

TEST_F(OpenGLDeviceTest, ChangeOfModeRebuildsTheDeviceAndTheSettingsKeepIt)
{
    copyGUIData(); // the new window gets the GUI
    user_config = new UserConfig();
    IrrlichtDevice* before = irr_driver->getDevice();
    before->grab(); // only to tell the new device from the old one
    irr_driver->changeResolution(800, 600, false);
    irr_driver->applyResolutionSettings();
    IrrlichtDevice* after = irr_driver->getDevice();
    EXPECT_NE(after, before);
    before->drop();
    EXPECT_EQ(irr_driver->getVideoDriver()->getScreenSize(), core::dimension2du(800, 600));
    EXPECT_EQ(irr_driver->getVideoDriver()->getDriverType(), video::EDT_OPENGL);

    // The game keeps running on the new device: frames are drawn and files are found.
    EXPECT_TRUE(after->run());
    for (int i = 0; i < 3; i++)
    {
        EXPECT_TRUE(irr_driver->getVideoDriver()->beginScene(true, true, video::SColor(255, 100, 101, 140)));
        irr_driver->getSceneManager()->drawAll();
        EXPECT_TRUE(irr_driver->getVideoDriver()->endScene());
    }
    write("data/data/textures/still_here.png", "x");
    EXPECT_EQ(file_manager->getTextureFile("still_here.png"), dataDir() + "textures/still_here.png");

    user_config->saveConfig();
    const std::string saved = TestEnv::decodeUtf32(TestEnv::readFile(user_config->getFilePath()));
    EXPECT_TRUE(contains(saved, "width=\"800\"")) << saved;
    EXPECT_TRUE(contains(saved, "height=\"600\"")) << saved;
    EXPECT_TRUE(contains(saved, "prev_width=\"1024\"")) << saved;
    delete user_config;
    user_config = nullptr;
}

TEST_F(OpenGLDeviceTest, BadAntiAliasingValueStillOpensTheWindow)
{
    copyGUIData(); // the new window gets the GUI
    UserConfigParams::m_antialiasing = 7;
    CaptureStdout();
    irr_driver->changeResolution(1024, 768, false);
    irr_driver->applyResolutionSettings();
    const std::string out = GetCapturedStdout();
    EXPECT_TRUE(contains(out, "Invalid value for anti-alias setting : 7")) << out;
    EXPECT_EQ(irr_driver->getVideoDriver()->getDriverType(), video::EDT_OPENGL);
    EXPECT_EQ(irr_driver->getVideoDriver()->getScreenSize(), core::dimension2du(1024, 768));
}

TEST_F(OpenGLDeviceTest, WindowLargerThanTheDesktopIsReplaced)
{
    copyGUIData(); // the new window gets the GUI
    // A little larger than the X screen, whatever its size. Where the X server reports no desktop
    // size (no mode switching), the game measures the X screen itself, so the size is replaced
    // either way.
    const core::dimension2du screen = xScreenSize();
    ASSERT_GT(screen.Width, 0u) << "the X screen's size";
    CaptureStdout();
    irr_driver->changeResolution(int(screen.Width) + 20, int(screen.Height) + 6, false);
    irr_driver->applyResolutionSettings();
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(irr_driver->getVideoDriver()->getDriverType(), video::EDT_OPENGL);
    EXPECT_TRUE(contains(out, "larger than your screen")) << out;
    EXPECT_EQ(int(UserConfigParams::m_width), 800);
    EXPECT_EQ(int(UserConfigParams::m_height), 600);
    EXPECT_EQ(irr_driver->getVideoDriver()->getScreenSize(), core::dimension2du(800, 600));
}

TEST_F(OpenGLDeviceTest, ALaterWindowlessDriverLoadsWithoutReadingTheClosedWindow)
{
    // The window's driver goes, as at the end of a game; a window-less one follows in the same
    // process (a track loaded without graphics polls the close watch between its steps).
    GUIEngine::cleanUp();
    TestEnv::stopFileManager();
    TestEnv::startFileManager();
    EXPECT_FALSE(irr_driver->closeRequested());
    EXPECT_NO_THROW(irr_driver->stopLoadingIfClosed("track"));
}
