// Tests of the rain: ring geometry, texture scrolling, lightning timing and thunder.
#include "graphics/rain.hpp"

#include "audio/sfx_base.hpp"
#include "graphics/camera.hpp"
#include "graphics/per_camera_node.hpp"
#include "tracks/track_object_test_env.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

namespace
{
// Checks the rain against exact numbers: the mesh of its rings, how their textures scroll, and
// when lightning strikes. The fixture gives each test two cameras, a race display that counts
// flashes and a short beep standing in as the thunder sound. Tests build a Rain for one of the
// cameras, advance it with update() and read its state back, or read the flash from the race
// display. The timing test depends on the shared rand() sequence, so the order in which Rain
// objects are built matters there.
class RainTest : public TrackObjectTestEnv::TrackObjectTest
{
protected:
    void writeSounds() override
    {
        copyFixture("beep_mono.ogg", sfxDir(), "thunder.ogg");
        writeSoundList("<sfx-config>\n  <sfx filename=\"thunder.ogg\"/>\n</sfx-config>\n");
    }
    void SetUp() override
    {
        // The base fixture goes first, because the cameras and the race display are hooked into
        // the world and scene it sets up.
        TrackObjectTest::SetUp();
        for (int i = 0; i < 2; i++)
            m_camera[i] = std::make_unique<Camera>(i, nullptr);
        m_camera_node = m_camera[0]->getCameraSceneNode();
        m_other_camera_node = m_camera[1]->getCameraSceneNode();
        m_world->setRaceGUI(&m_gui);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse. The cameras are reset by hand because, as members, they would
        // otherwise live until the fixture's destructor, after the base TearDown.
        m_world->setRaceGUI(nullptr);
        for (auto& camera : m_camera)
            camera.reset();
        TrackObjectTest::TearDown();
    }

    /** The mesh buffer of a ring. */
    static irr::scene::IMeshBuffer* ringBuffer(const Rain& rain, int ring)
    {
        // The cast is unchecked: it holds only while a ring wraps a mesh scene node with its
        // geometry in buffer 0.
        auto* node = static_cast<irr::scene::IMeshSceneNode*>(rain.getRingNode(ring)->getNode());
        return node->getMesh()->getMeshBuffer(0);
    }

    // Both node pointers are borrowed from m_camera and are valid only until TearDown resets the
    // cameras.
    irr::scene::ICameraSceneNode* m_camera_node = nullptr;
    irr::scene::ICameraSceneNode* m_other_camera_node = nullptr;
    std::unique_ptr<Camera> m_camera[2];
    TrackObjectTestEnv::CountingRaceGUI m_gui;
};
} // namespace

TEST_F(RainTest, FiveRingsAroundTheCameraDrawnInItsViewOnly)
{
    // Counted before the rain exists, so nodes that the fixture put under the root do not affect
    // the comparison.
    const irr::u32 children = smgr()->getRootSceneNode()->getChildren().size();
    {
        Rain rain(m_camera[1].get(), nullptr);
        EXPECT_EQ(children + 5, smgr()->getRootSceneNode()->getChildren().size());
        for (int i = 0; i < Rain::RAIN_RING_COUNT; i++)
        {
            SCOPED_TRACE(i);
            PerCameraNode* ring = rain.getRingNode(i);
            ASSERT_NE(nullptr, ring);
            EXPECT_EQ(m_other_camera_node, ring->getCamera());
            EXPECT_EQ(irr::scene::EAC_OFF, ring->getAutomaticCulling());
            irr::scene::IMeshBuffer* mb = ringBuffer(rain, i);
            // 17 vertex pairs (j = 0 to 16) make 34 vertices, and the 16 quads between them take 6
            // indices each, 96 in all.
            ASSERT_EQ(34u, mb->getVertexCount());
            ASSERT_EQ(96u, mb->getIndexCount());
            EXPECT_FALSE(mb->getMaterial().ZWriteEnable);
            // The two triangles of a quad, such as 0, 1, 2 and 1, 2, 3, wind in opposite
            // directions, so culling back faces would drop half of the ring.
            EXPECT_FALSE(mb->getMaterial().BackfaceCulling);

            const float radius = Rain::ringRadius(i);
            auto* v = static_cast<irr::video::S3DVertex*>(mb->getVertices());
            for (int j = 0; j <= 16; j++)
            {
                // Steps of 45 degrees: j = 8 is already a whole turn, so the pairs go round twice
                // and j = 16 lies on j = 0 again.
                const float angle = float(j) * irr::core::PI / 4.0f;
                const irr::video::S3DVertex& top = v[2 * j];
                const irr::video::S3DVertex& bottom = v[2 * j + 1];
                EXPECT_NEAR(radius * std::cos(angle), top.Pos.X, 1e-4f);
                EXPECT_NEAR(radius * std::sin(angle), bottom.Pos.Z, 1e-4f);
                EXPECT_FLOAT_EQ(25.0f, top.Pos.Y);
                EXPECT_FLOAT_EQ(-10.0f, bottom.Pos.Y);
                // Every 8 steps, one turn, add ringWidthFactor to u. The i / 3 shifts the rings
                // against each other: ring 1 starts at 0.333.
                const float u = float(j) * Rain::ringWidthFactor(i) / 8.0f + float(i) / 3.0f;
                EXPECT_NEAR(u, top.TCoords.X, 1e-5f);
                EXPECT_NEAR(u, bottom.TCoords.X, 1e-5f);
                EXPECT_FLOAT_EQ(Rain::ringRepeats(i), top.TCoords.Y);
                EXPECT_FLOAT_EQ(0.0f, bottom.TCoords.Y);
                EXPECT_EQ(0xFFFFFFFFu, top.Color.color);
            }
            // Two triangles per pair after the first, in strip order.
            const irr::u16* index = mb->getIndices();
            EXPECT_EQ((std::vector<irr::u16>{0, 1, 2, 1, 2, 3}), std::vector<irr::u16>(index, index + 6));
            // The last quad is number 15, so its indices start at 15 * 6 = 90 and its vertices at
            // 2 * 15 = 30.
            EXPECT_EQ((std::vector<irr::u16>{30, 31, 32, 31, 32, 33}),
                      std::vector<irr::u16>(index + 90, index + 96));
            EXPECT_FLOAT_EQ(float(i) / 5.0f, rain.getXOffset(i));
            EXPECT_FLOAT_EQ(float(i) / 5.0f, rain.getYOffset(i));
        }

        // The rings follow the camera, and can be given to another one.
        rain.setPosition({3, 4, 5});
        rain.setCamera(m_camera_node);
        for (int i = 0; i < Rain::RAIN_RING_COUNT; i++)
        {
            EXPECT_EQ(irr::core::vector3df(3, 4, 5), rain.getRingNode(i)->getNode()->getPosition());
            EXPECT_EQ(m_camera_node, rain.getRingNode(i)->getCamera());
        }
    }
    // The rain takes its rings out of the scene (ASan reports a node that stays alive).
    EXPECT_EQ(children, smgr()->getRootSceneNode()->getChildren().size());
}

TEST_F(RainTest, GoesAfterTheSceneLostItsRings)
{
    const irr::u32 children = smgr()->getRootSceneNode()->getChildren().size();
    auto rain = std::make_unique<Rain>(m_camera[0].get(), nullptr);
    // As when the scene is cleared before the cameras go: the rain holds the last references.
    for (int i = 0; i < Rain::RAIN_RING_COUNT; i++)
        rain->getRingNode(i)->remove();
    // Makes sure the rings really left the scene; otherwise the reset below would only repeat the
    // ordinary destruction.
    ASSERT_EQ(children, smgr()->getRootSceneNode()->getChildren().size());
    // ASan reports a ring touched after its last reference went.
    rain.reset();
    EXPECT_EQ(children, smgr()->getRootSceneNode()->getChildren().size());
}

TEST_F(RainTest, TheTexturesScrollDownAndWrap)
{
    Rain rain(m_camera[1].get(), nullptr);
    // 30 frames of 1/60 s are half a second, in which the offset grows by 1.25, that is 2.5 per
    // second.
    for (int frame = 0; frame < 30; frame++)
        rain.update(1.0f / 60.0f);
    // Start plus 1.25, wrapped below 1; x never moves.
    const float expected_y[] = {0.25f, 0.45f, 0.65f, 0.85f, 0.05f};
    for (int i = 0; i < Rain::RAIN_RING_COUNT; i++)
    {
        SCOPED_TRACE(i);
        // Ring 0 goes from 0 to 1.25 and wraps to 0.25; ring 4 goes from 0.8 to 2.05, which has to
        // lose two whole units to give 0.05.
        EXPECT_NEAR(expected_y[i], rain.getYOffset(i), 1e-4f);
        EXPECT_FLOAT_EQ(float(i) / 5.0f, rain.getXOffset(i));
        EXPECT_GE(rain.getYOffset(i), 0.0f);
        EXPECT_LE(rain.getYOffset(i), 1.0f);
        // The offsets reach the ring's texture matrix as its translation.
        const irr::core::matrix4& m = rain.getRingNode(i)->getNode()->getMaterial(0).getTextureMatrix(0);
        EXPECT_NEAR(rain.getXOffset(i), m[8], 1e-5f);
        EXPECT_NEAR(rain.getYOffset(i), m[9], 1e-5f);
    }
}

TEST_F(RainTest, OnlyTheFirstCamerasRainFlashesAndThunders)
{
    const unsigned int seed = (unsigned int)time(nullptr);
    // The seed differs from run to run, so a failure prints it and the same sequence can be
    // replayed.
    SCOPED_TRACE("seed " + std::to_string(seed));
    srand(seed);
    // Draws in advance the numbers the rains will get: one start delay for each rain in order of
    // construction, then one new delay per flash. The second rain uses up a number although it
    // never flashes.
    const int first = rand() % 35;
    const int second_camera_first = rand() % 35;
    std::vector<int> later;
    for (int i = 0; i < 5; i++)
        later.push_back(35 + rand() % 35);
    // Rewinds the sequence for the rains. Another rand() call between here and the last strike
    // would shift the predictions.
    srand(seed);

    Rain first_rain(m_camera[0].get(), nullptr);
    Rain second_rain(m_camera[1].get(), nullptr);
    EXPECT_TRUE(first_rain.hasLightning());
    EXPECT_FALSE(second_rain.hasLightning());
    ASSERT_NE(nullptr, first_rain.getThunderSound());
    EXPECT_EQ(nullptr, second_rain.getThunderSound());
    EXPECT_FLOAT_EQ(float(first), first_rain.getNextLightning());
    EXPECT_FLOAT_EQ(float(second_camera_first), second_rain.getNextLightning());

    // Whole seconds: a flash comes in the step that takes the timer below 0.
    std::vector<int> strikes;
    // 400 seconds are enough: the first strike comes by second 35 and the next three at most 70
    // seconds apart, so the fourth comes by second 245.
    for (int second = 1; second <= 400 && strikes.size() < 4; second++)
    {
        first_rain.update(1.0f);
        second_rain.update(1.0f);
        if (m_gui.getLightning() > 0.0f)
        {
            strikes.push_back(second);
            EXPECT_EQ(SFXBase::SFX_PLAYING, first_rain.getThunderSound()->getStatus());
        }
        // A flash fades within the second.
        m_gui.renderGlobal(1.0f);
    }
    ASSERT_EQ(4u, strikes.size());
    // With a start delay of 10 the timer is exactly 0 after 10 steps, which is not yet below 0, so
    // the flash comes in second 11.
    EXPECT_EQ(first + 1, strikes[0]);
    for (size_t i = 1; i < strikes.size(); i++)
    {
        SCOPED_TRACE(i);
        // The timer restarts from 35 to 69 seconds; the remainder of the step is not carried.
        EXPECT_EQ(later[i - 1] + 1, strikes[i] - strikes[i - 1]);
    }
}

TEST_F(RainTest, AFlashWithoutRaceDisplayOnlyThunders)
{
    m_world->setRaceGUI(nullptr);
    srand(1);
    Rain rain(m_camera[0].get(), nullptr);
    // One step longer than the largest start delay of 34 seconds, so the flash is certain whatever
    // rand() gave.
    rain.update(70.0f);
    EXPECT_EQ(SFXBase::SFX_PLAYING, rain.getThunderSound()->getStatus());
    EXPECT_GE(rain.getNextLightning(), 35.0f);
    EXPECT_LT(rain.getNextLightning(), 70.0f);
}
