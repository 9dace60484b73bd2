// Tests of the texture filtering the materials get: anisotropic filtering is left off on a software
// rasterizer.
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/texture_filtering.hpp"

#include "graphics_test_env.hpp"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>

using namespace irr;

TEST(TextureFilteringTest, RecognisesSoftwareRenderers)
{
    const struct
    {
        const char* renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"LLVMPIPE", true},
        {"softpipe", true},
        {"Mesa DRI swrast", true},
        {"Software Rasterizer", true},
        {"GDI Generic", true},
        {"Google SwiftShader", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
        {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.software, TextureFiltering::isSoftwareRenderer(c.renderer)) << c.renderer;
}

namespace
{
class TextureFilteringDeviceTest : public GraphicsTest::OpenGLTest
{
protected:
    void TearDown() override
    {
        UserConfigParams::m_anisotropic = m_anisotropic;
        UserConfigParams::m_trilinear = m_trilinear;
        GraphicsTest::OpenGLTest::TearDown();
    }
    int m_anisotropic = UserConfigParams::m_anisotropic;
    bool m_trilinear = UserConfigParams::m_trilinear;
};
} // namespace

// The tests draw with Mesa's CPU rasterizer under Xvfb: the device notices it, and materials get
// trilinear filtering although the player's setting asks for anisotropic filtering, which stays
// saved as it was.
TEST_F(TextureFilteringDeviceTest, SoftwareRasterizerGetsTrilinearInsteadOfAnisotropic)
{
    const GLubyte* renderer = glGetString(GL_RENDERER);
    ASSERT_NE(renderer, nullptr);
    const std::string name = reinterpret_cast<const char*>(renderer);
    ASSERT_TRUE(TextureFiltering::isSoftwareRenderer(name)) << "not a software rasterizer: " << name;
    EXPECT_TRUE(irr_driver->isSoftwareRenderer());

    UserConfigParams::m_anisotropic = 8;
    UserConfigParams::m_trilinear = true;
    video::SMaterial m;
    TextureFiltering::applyPlayerFiltering(&m);
    for (unsigned i = 0; i < video::MATERIAL_MAX_TEXTURES; i++)
    {
        EXPECT_EQ(0, m.TextureLayer[i].AnisotropicFilter) << i;
        EXPECT_TRUE(m.TextureLayer[i].TrilinearFilter) << i;
    }
    EXPECT_EQ(0, TextureFiltering::anisotropy(255));
    EXPECT_EQ(8, UserConfigParams::m_anisotropic);
}

// Without a software rasterizer (no driver yet, or the windowless device before any window) the
// setting holds.
TEST(TextureFilteringTest, OtherDriversKeepTheAnisotropyOfTheSetting)
{
    IrrDriver* const saved = irr_driver;
    irr_driver = nullptr;
    EXPECT_EQ(8, TextureFiltering::anisotropy(8));
    irr_driver = new IrrDriver();
    EXPECT_FALSE(irr_driver->isSoftwareRenderer());
    EXPECT_EQ(8, TextureFiltering::anisotropy(8));
    EXPECT_EQ(255, TextureFiltering::anisotropy(255));
    EXPECT_EQ(0, TextureFiltering::anisotropy(-3));
    delete irr_driver;
    irr_driver = saved;
}
