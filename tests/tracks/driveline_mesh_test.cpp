// Tests of the driveline meshes and the mini-map: quads drawn, colours, the debug mesh, render-to-texture and
// point mapping.
#include "tracks/quad_graph.hpp"

#include "config/user_config.hpp"
#include "graphics/graphics_test_env.hpp"
#include "graphics/irr_driver.hpp"
#include "states_screens/race_gui_draw.hpp"
#include "support/driveline_text.hpp"
#include "support/window_picture.hpp"
#include "tracks/driveline_builder.hpp"
#include "utils/log.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <string>
#include <vector>

using namespace DrivelineBuilder;

namespace
{
const irr::video::SColor FILL(127, 255, 255, 255);

/** Three quads in a row, the middle one invisible. */
std::string withInvisibleQuad()
{
    return "<quads>" + square(0, 0) + square(0, 10, 0, " invisible=\"true\"") + square(0, 20) + "</quads>";
}

/** The pixels of a texture read back from the graphics card, row by row. */
std::vector<irr::video::SColor> readBack(irr::video::ITexture* t)
{
    std::vector<irr::video::SColor> out;
    const void* data = t->lock(irr::video::ETLM_READ_ONLY);
    if (!data)
        return out;
    const irr::core::dimension2du size = t->getSize();
    for (irr::u32 y = 0; y < size.Height; y++)
    {
        const irr::u8* row = static_cast<const irr::u8*>(data) + y * t->getPitch();
        for (irr::u32 x = 0; x < size.Width; x++)
        {
            if (t->getColorFormat() == irr::video::ECF_A8R8G8B8)
                out.push_back(irr::video::SColor(reinterpret_cast<const irr::u32*>(row)[x]));
            else
                out.push_back(irr::video::SColor(255, row[3 * x + 2], row[3 * x + 1], row[3 * x]));
        }
    }
    t->unlock();
    return out;
}
} // namespace

class DrivelineMeshTest : public GraphicsTest::NullDeviceTest
{
};

TEST_F(DrivelineMeshTest, DrawnQuadsAndTheirColours)
{
    auto g = build(withInvisibleQuad(), std::nullopt);
    // Without invisible quads: two quads, blue then red (the skipped quad takes no colour).
    g->createMesh(false, false);
    const irr::scene::IMeshBuffer* buffer = g->getMeshBuffer();
    ASSERT_NE(nullptr, buffer);
    ASSERT_EQ(8u, buffer->getVertexCount());
    ASSERT_EQ(12u, buffer->getIndexCount());
    const auto* v = static_cast<const irr::video::S3DVertex*>(buffer->getVertices());
    EXPECT_EQ(irr::video::SColor(255, 0, 0, 255), v[0].Color);
    EXPECT_EQ(irr::video::SColor(255, 255, 0, 0), v[4].Color);
    EXPECT_FLOAT_EQ(20.0f, v[4].Pos.Z) << "the second drawn quad is quad 2";
    EXPECT_EQ(6, buffer->getIndices()[8]);
    g->cleanupDebugMesh();

    // With a track colour and the lap colour: the band across node 0's entry edge is added.
    const irr::video::SColor lap(128, 255, 0, 0);
    g->createMesh(true, false, &FILL, &lap);
    buffer = g->getMeshBuffer();
    ASSERT_EQ(16u, buffer->getVertexCount());
    v = static_cast<const irr::video::S3DVertex*>(buffer->getVertices());
    EXPECT_EQ(FILL, v[4].Color);
    EXPECT_EQ(lap, v[12].Color);
    // The band is 3 % of the set's depth in z (21 here) deep and raised by 0.2 in all.
    EXPECT_NEAR(0.03f * 21.0f, v[15].Pos.Z - v[12].Pos.Z, 1e-4);
    EXPECT_NEAR(0.2f, v[12].Pos.Y, 1e-5);
    EXPECT_EQ(14, buffer->getIndices()[20]);
    g->cleanupDebugMesh();
}

TEST_F(DrivelineMeshTest, MakingTheMeshAgainReleasesTheOldOne)
{
    auto g = build(withInvisibleQuad(), std::nullopt);
    // The debug mesh's node and mesh are replaced, not leaked (LeakSanitizer reports either).
    g->createDebugMesh();
    g->createMesh(false, false);
    g->createMesh(false, false);
    const irr::scene::IMeshBuffer* buffer = g->getMeshBuffer();
    ASSERT_NE(nullptr, buffer);
    EXPECT_EQ(8u, buffer->getVertexCount()) << "the new mesh holds only its own quads";
    g->cleanupDebugMesh();
}

TEST_F(DrivelineMeshTest, DebugMeshShowsEveryQuadHalfTransparent)
{
    auto g = build(withInvisibleQuad(), std::nullopt);
    g->createDebugMesh();
    const irr::scene::IMeshBuffer* buffer = g->getMeshBuffer();
    ASSERT_NE(nullptr, buffer);
    EXPECT_EQ(12u, buffer->getVertexCount());
    EXPECT_EQ(irr::video::EMT_TRANSPARENT_ALPHA_CHANNEL, buffer->getMaterial().MaterialType);
    const auto* v = static_cast<const irr::video::S3DVertex*>(buffer->getVertices());
    EXPECT_EQ(irr::video::SColor(128, 0, 0, 255), v[0].Color);
    EXPECT_EQ(irr::video::SColor(128, 255, 0, 0), v[1].Color);
    g->cleanupDebugMesh();
    EXPECT_EQ(nullptr, g->getMeshBuffer());

    auto empty = build("<quads/>", std::string("<graph/>"));
    empty->createDebugMesh();
    EXPECT_EQ(nullptr, empty->getMeshBuffer());
}

TEST_F(DrivelineMeshTest, NoMiniMapOnTheNullDeviceAndPointMapping)
{
    const AllLogLines all_lines;
    // 200 wide in x and 100 deep in z.
    auto g = build(
        "<quads>" + TestEnv::quadElement(Vec3(0, 0, 0), Vec3(200, 0, 0), Vec3(200, 0, 100), Vec3(0, 0, 100)) +
            "</quads>",
        std::nullopt);
    testing::internal::CaptureStdout();
    irr::video::ITexture* texture = g->makeMiniMap(irr::core::dimension2du(256, 256), "minimap::flat", FILL);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(nullptr, texture);
    const std::string warning =
        "[makeMiniMap] WARNING: RTT does not appear to work,mini-map will not be available.";
    ASSERT_NE(std::string::npos, out.find(warning));
    EXPECT_EQ(std::string::npos, out.find(warning, out.find(warning) + 1)) << "logged once";
    EXPECT_EQ(nullptr, g->getMeshBuffer()) << "the mesh is gone after rendering";
    Vec3 at(0, 0, 7);
    g->mapPoint2MiniMap(Vec3(100, 3, 50), &at);
    EXPECT_FLOAT_EQ(128.0f, at.getX());
    EXPECT_FLOAT_EQ(64.0f, at.getY());
    EXPECT_FLOAT_EQ(7.0f, at.getZ());
}

class MiniMapTest : public GraphicsTest::OpenGLTest
{
};

TEST_F(MiniMapTest, TextureShowsTheRoad)
{
    // A ring of road around an empty middle.
    auto g = build(TestEnv::ringQuads(60, 100.0f), std::nullopt);
    irr::video::ITexture* texture = nullptr;
    {
        // As the track makes it while loading: outside any frame.
        GraphicsTest::MesaDrawScope mesa;
        texture = g->makeMiniMap(irr::core::dimension2du(128, 128), "minimap::ring", FILL);
    }
    ASSERT_NE(nullptr, texture);
    // The texture stays in the driver under its name after the provider is gone.
    EXPECT_EQ(texture, irr_driver->getVideoDriver()->findTexture("minimap::ring"));
    const std::vector<irr::video::SColor> pixels = readBack(texture);
    ASSERT_EQ(128u * 128u, pixels.size());
    auto pixel = [&](int x, int y) { return pixels[(size_t)y * 128 + (size_t)x]; };
    auto drawn = [](const irr::video::SColor& c) { return (c.color & 0x00FFFFFF) != 0; };
    // The road's points, mapped, are drawn (in one of the two row orders, the same for all).
    int straight = 0, flipped = 0;
    const int samples = 24;
    for (int i = 0; i < samples; i++)
    {
        Vec3 at;
        g->mapPoint2MiniMap(TestEnv::ringPoint(6.283185307179586 * (i + 0.5) / samples, 100.0f), &at);
        const int x = std::min(127, std::max(0, (int)at.getX()));
        const int y = std::min(127, std::max(0, (int)at.getY()));
        straight += drawn(pixel(x, y));
        flipped += drawn(pixel(x, 127 - y));
    }
    EXPECT_EQ(samples, std::max(straight, flipped));
    // The middle of the ring and the corners of the square stay clear.
    EXPECT_FALSE(drawn(pixel(64, 64)));
    EXPECT_FALSE(drawn(pixel(2, 2)));
    EXPECT_FALSE(drawn(pixel(125, 125)));
    irr_driver->removeTexture(texture);
}

TEST_F(MiniMapTest, TheBackgroundShowsThroughTheEmptyPartOfTheMap)
{
    // With the game's default settings (no frame buffer objects for the window), the map is made
    // as while loading and drawn as the race display draws it, over a green frame.
    ASSERT_FALSE(UserConfigParams::m_fbo);
    auto g = build(TestEnv::ringQuads(60, 100.0f), std::nullopt);
    irr::video::ITexture* texture = nullptr;
    {
        GraphicsTest::MesaDrawScope mesa;
        texture = g->makeMiniMap(irr::core::dimension2du(128, 128), "minimap::over", FILL);
    }
    ASSERT_NE(nullptr, texture);
    // The texture itself: the empty middle is transparent, the road is not.
    const std::vector<irr::video::SColor> texels = readBack(texture);
    ASSERT_EQ(128u * 128u, texels.size());
    EXPECT_EQ(0u, texels[64 * 128 + 64].getAlpha()) << "the middle of the ring";
    EXPECT_EQ(0u, texels[2 * 128 + 2].getAlpha()) << "a corner";

    const irr::video::SColor background(255, 30, 160, 60);
    irr::video::IVideoDriver* driver = irr_driver->getVideoDriver();
    std::vector<unsigned char> rgb;
    for (int frame = 0; frame < 2; frame++) // the first frame uploads what it needs
    {
        driver->beginScene(true, true, background);
        RaceGUIDraw::image(driver, texture, irr::core::recti(0, 0, 128, 128));
        rgb = TestEnv::readBackBuffer(driver, 128, 128);
        driver->endScene();
    }
    auto at = [&](int x, int y) {
        const unsigned char* p = &rgb[(size_t(y) * 128 + size_t(x)) * 3];
        return irr::video::SColor(255, p[0], p[1], p[2]);
    };
    auto near = [](const irr::video::SColor& a, const irr::video::SColor& b) {
        return std::abs(int(a.getRed()) - int(b.getRed())) <= 3 &&
               std::abs(int(a.getGreen()) - int(b.getGreen())) <= 3 &&
               std::abs(int(a.getBlue()) - int(b.getBlue())) <= 3;
    };
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{64, 64}, {2, 2}, {125, 125}, {2, 125}})
        EXPECT_TRUE(near(background, at(x, y)))
            << "(" << x << ", " << y << ") is " << std::hex << at(x, y).color << " over " << background.color;
    // The road itself is drawn over the background: whitish, half transparent.
    Vec3 road;
    g->mapPoint2MiniMap(TestEnv::ringPoint(0.1, 100.0f), &road);
    const int rx = std::clamp((int)road.getX(), 0, 127), ry = std::clamp((int)road.getY(), 0, 127);
    EXPECT_FALSE(near(background, at(rx, ry)) && near(background, at(rx, 127 - ry))) << "the road is not drawn";
    irr_driver->removeTexture(texture);
}
