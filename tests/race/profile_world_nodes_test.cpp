// Tests the profiling report's node counts: culled, solid and effect nodes of a scene seen from
// its camera, with hidden subtrees left out.
#include "race/profile_world.hpp"

#include <irrlicht.h>

#include <gtest/gtest.h>

using namespace irr;

TEST(ProfileWorldNodes, CountsCulledDrawnAndEffectNodesFromTheActiveCamera)
{
    IrrlichtDevice* device = createDevice(video::EDT_NULL, core::dimension2d<u32>(64, 64));
    ASSERT_NE(device, nullptr);
    scene::ISceneManager* scene = device->getSceneManager();
    video::IVideoDriver* driver = device->getVideoDriver();

    // Nothing to count in an empty scene.
    ProfileWorld::NodeCounts counts = ProfileWorld::countSceneNodes(scene, driver);
    EXPECT_EQ(counts.m_culled + counts.m_solid + counts.m_transparent + counts.m_effects, 0);

    scene::ICameraSceneNode* camera =
        scene->addCameraSceneNode(nullptr, core::vector3df(0, 0, 0), core::vector3df(0, 0, 10));
    scene->setActiveCamera(camera);
    scene->addCubeSceneNode(1.0f, nullptr, -1, core::vector3df(0, 0, 10)); // in view
    scene->addCubeSceneNode(1.0f, nullptr, -1, core::vector3df(2, 0, 20)); // in view
    scene::ISceneNode* behind = scene->addCubeSceneNode(1.0f, nullptr, -1, core::vector3df(0, 0, -10));
    // A child of a culled node is drawn on its own: this one is back in view.
    scene->addCubeSceneNode(1.0f, behind, -1, core::vector3df(0, 0, 25));
    scene::ISceneNode* hidden = scene->addCubeSceneNode(1.0f, nullptr, -1, core::vector3df(0, 0, 12));
    scene->addCubeSceneNode(1.0f, hidden, -1, core::vector3df(0, 0, 3));
    hidden->setVisible(false);
    scene->addParticleSystemSceneNode(false, nullptr, -1, core::vector3df(0, 0, 8));
    scene->addParticleSystemSceneNode(false, nullptr, -1, core::vector3df(0, 0, -8));
    scene->addEmptySceneNode(nullptr, -1);
    scene->addLightSceneNode(nullptr, core::vector3df(0, 5, 5));
    // One drawing places the camera and every node.
    driver->beginScene(true, true, video::SColor(0, 0, 0, 0));
    scene->drawAll();
    driver->endScene();

    counts = ProfileWorld::countSceneNodes(scene, driver);
    EXPECT_EQ(counts.m_solid, 3);
    EXPECT_EQ(counts.m_culled, 2);
    EXPECT_EQ(counts.m_effects, 1);
    EXPECT_EQ(counts.m_transparent, 0);

    // Without a scene or driver there is nothing to count.
    counts = ProfileWorld::countSceneNodes(nullptr, driver);
    EXPECT_EQ(counts.m_culled + counts.m_solid, 0);
    device->drop();
}
