// The referee under OpenGL: "referee.xml" with its model and start lights, the start referee
// drawn with the light of each phase (pictures kept for a person to look at), and moving a
// referee node in and out of the scene.
#include "graphics/graphics_test_env.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/referee.hpp"
#include "io/file_manager.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using namespace irr;
namespace fs = std::filesystem;

namespace
{
const u32 kSize = 256;
const video::SColor kClear(255, 0, 0, 64);

class RefereeTest : public GraphicsTest::OpenGLTest
{
protected:
    void SetUp() override
    {
        GraphicsTest::OpenGLTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const fs::path repo = TestEnv::repositoryDataDir();
        file_manager->pushModelSearchPath((repo / "models").string() + "/");
        file_manager->pushTextureSearchPath((repo / "textures").string() + "/");
        m_pushed = true;
        irr_driver->setAmbientLight(video::SColor(255, 255, 255, 255));
        Referee::init();
    }
    void TearDown() override
    {
        if (m_pushed)
        {
            irr_driver->getSceneManager()->clear();
            Referee::cleanup();
            file_manager->popTextureSearchPath();
            file_manager->popModelSearchPath();
        }
        GraphicsTest::OpenGLTest::TearDown();
    }

    /** Draws the scene from in front of the referee, keeps it as <name>.png and returns it. */
    std::vector<video::SColor> draw(const std::string& name)
    {
        scene::ICameraSceneNode* camera = irr_driver->addCameraSceneNode();
        camera->setAspectRatio(1.0f);
        // The referee faces -z (start rotation about 180°): look at it from there.
        camera->setPosition(core::vector3df(0, 1.2f, -3.5f));
        camera->setTarget(core::vector3df(0, 1.0f, 0));
        const std::vector<video::SColor> pixels = GraphicsTest::drawSceneToTarget(kSize, kClear, name);
        irr_driver->removeCameraSceneNode(camera);
        return pixels;
    }

    bool m_pushed = false;
};

/** Pixels whose red clearly dominates, and those whose green clearly dominates. */
struct Hues
{
    int red = 0, green = 0, other = 0;
};
Hues hues(const std::vector<video::SColor>& pixels)
{
    Hues h;
    for (const video::SColor& c : pixels)
    {
        if (c.color == kClear.color || (c.getRed() == 0 && c.getGreen() == 0 && c.getBlue() == 64))
            continue;
        const int r = c.getRed(), g = c.getGreen(), b = c.getBlue();
        if (r > 2 * g && r > 2 * b && r > 80)
            h.red++;
        else if (g > 2 * r && g > b && g > 80)
            h.green++;
        else
            h.other++;
    }
    return h;
}
} // namespace

TEST_F(RefereeTest, LoadsTheDescriptionAndTurnsTheStartRefereeTowardsTheKart)
{
    ASSERT_TRUE(Referee::isLoaded());
    // The shipped offset is (-2, 1, 3): 180° plus atan2(-2, 3).
    EXPECT_NEAR(180.0f + std::atan2(-2.0f, 3.0f) * 180.0f / 3.14159265f, Referee::getStartRotation().getY(),
                1e-3f);
    EXPECT_GE(Referee::getTrafficBuffer(), 0) << "the model has a light panel";
    for (int i = 0; i < 3; i++)
        EXPECT_NE(nullptr, Referee::getTrafficLight(i));
    EXPECT_LT(Referee::getFirstStartFrame(), Referee::getLastStartFrame());
    EXPECT_LT(Referee::getFirstRescueFrame(), Referee::getLastRescueFrame());
}

TEST_F(RefereeTest, TheStartRefereeShowsReadySetAndGo)
{
    ASSERT_TRUE(Referee::isLoaded());
    Referee referee;
    ASSERT_NE(nullptr, referee.getSceneNode());
    // Face the camera squarely for the picture.
    referee.getSceneNode()->setRotation(core::vector3df(0, 180, 0));
    referee.getSceneNode()->setCurrentFrame((f32)Referee::getFirstStartFrame());
    std::vector<Hues> seen;
    const char* names[3] = {"referee-ready", "referee-set", "referee-go"};
    for (int light = 0; light < 3; light++)
    {
        referee.selectReadySetGo(light);
        const std::vector<video::SColor> pixels = draw(names[light]);
        ASSERT_EQ(kSize * kSize, pixels.size());
        seen.push_back(hues(pixels));
    }
    const int shown = seen[0].red + seen[0].green + seen[0].other;
    EXPECT_GT(shown, int(kSize * kSize / 50)) << "the referee is in the picture";
    EXPECT_GT(seen[0].red, seen[2].red + 20) << "ready is red";
    EXPECT_GT(seen[2].green, seen[0].green + 20) << "go is green";
    EXPECT_NE(seen[1].red + 2 * seen[1].green, seen[0].red + 2 * seen[0].green) << "set differs from ready";
}

TEST_F(RefereeTest, TheNodeMovesInAndOutOfTheSceneWithoutBeingDeleted)
{
    Referee referee;
    scene::ISceneNode* node = referee.getSceneNode();
    ASSERT_NE(nullptr, node);
    scene::ISceneNode* root = irr_driver->getSceneManager()->getRootSceneNode();
    EXPECT_EQ(root, node->getParent());
    referee.removeFromSceneGraph();
    EXPECT_EQ(nullptr, node->getParent());
    referee.removeFromSceneGraph(); // nothing happens
    referee.attachToSceneNode();
    referee.attachToSceneNode();
    EXPECT_EQ(root, node->getParent());
    int times = 0;
    for (scene::ISceneNode* child : root->getChildren())
        times += child == node;
    EXPECT_EQ(1, times);
}
