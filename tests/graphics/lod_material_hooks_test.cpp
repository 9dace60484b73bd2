// Tests of the level-of-detail node telling the surface materials of a single-level mesh when it
// comes into view or leaves it: the bubble effect, under the real OpenGL driver (Mesa under Xvfb),
// is the material that listens.
#include "graphics/lod_node.hpp"
#include "graphics/material.hpp"
#include "graphics/material_manager.hpp"
#include "graphics/shaders.hpp"

#include "graphics/graphics_test_env.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace irr;
namespace fs = std::filesystem;

namespace
{
class LODMaterialHooksTest : public GraphicsTest::OpenGLTest
{
protected:
    void SetUp() override
    {
        OpenGLTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        fs::copy(TestEnv::repositoryDataDir() + "/shaders", dataDir() + "shaders",
                 fs::copy_options::recursive);
        fs::create_directories(dataDir() + "textures");
        for (const char* name : {"bubble.png", "plain.png"})
            ASSERT_TRUE(
                GraphicsTest::writePng(dataDir() + "textures/" + name, 2, 2,
                                       std::vector<video::SColor>(4, video::SColor(255, 90, 160, 220))));
        file_manager->reInit();
        m_pixel_shaders = UserConfigParams::m_pixel_shaders;
        UserConfigParams::m_pixel_shaders = true;
        material_manager = new MaterialManager();
        material_manager->pushTempMaterial(
            write("data/data/textures/materials.xml",
                  "<materials><material name=\"bubble.png\" graphical-effect=\"bubble\"/></materials>"));
        m_camera = irr_driver->addCameraSceneNode();
    }

    void TearDown() override
    {
        if (m_camera)
            irr_driver->removeCameraSceneNode(m_camera);
        delete material_manager;
        material_manager = nullptr;
        UserConfigParams::m_pixel_shaders = m_pixel_shaders;
        OpenGLTest::TearDown();
    }

    /** A mesh of three quads: one with the bubble texture, one with a texture without entry, one
     *  without texture; the game's materials are applied to each buffer. */
    scene::SMesh* mesh()
    {
        scene::SMesh* out = new scene::SMesh();
        for (const char* name : {"bubble.png", "plain.png", ""})
        {
            scene::SMesh* quad = irr_driver->createTexturedQuadMesh(nullptr, 2, 2);
            scene::IMeshBuffer* mb = quad->getMeshBuffer(0);
            if (*name)
            {
                video::ITexture* t = irr_driver->getTexture(dataDir() + "textures/" + name);
                mb->getMaterial().setTexture(0, t);
                material_manager->setAllMaterialFlags(t, mb);
            }
            out->addMeshBuffer(mb);
            quad->drop();
        }
        out->recalculateBoundingBox();
        return out;
    }

    /** The camera on the z axis at `distance` from the origin, looking at it. */
    void cameraAt(float distance)
    {
        m_camera->setPosition(core::vector3df(0, 0, -distance));
        m_camera->setTarget(core::vector3df(0, 0, 0));
        m_camera->updateAbsolutePosition();
    }

    /** One frame of the scene, as the game draws it. */
    void frame()
    {
        GraphicsTest::MesaDrawScope mesa;
        video::IVideoDriver* driver = irr_driver->getVideoDriver();
        driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
        irr_driver->getSceneManager()->drawAll();
        driver->endScene();
    }

    scene::ICameraSceneNode* m_camera = nullptr;
    bool m_pixel_shaders = true;
};
} // namespace

TEST_F(LODMaterialHooksTest, SingleLevelTellsTheBubbleWhenItComesAndGoes)
{
    scene::SMesh* m = mesh();
    scene::IMeshBuffer* bubble_mb = m->getMeshBuffer(0);
    Material* bubble_material = material_manager->getMaterial("bubble.png");
    BubbleEffectProvider* bubble = bubble_material->getBubbleCallback(bubble_mb);
    ASSERT_NE(bubble, nullptr) << "the bubble effect needs GLSL, which Mesa has";

    scene::ISceneNode* root = irr_driver->getSceneManager()->getRootSceneNode();
    LODNode* lod = new LODNode("bubbles", root, irr_driver->getSceneManager());
    lod->add(50, irr_driver->addMesh(m), true);
    m->drop();

    // Out of range from the start: hidden at once, without a fade.
    cameraAt(80);
    frame();
    EXPECT_FALSE(bubble->isVisible());
    EXPECT_EQ(bubble->getTransparency(), 0.0f);

    // Coming into range: made visible (the program then fades it in).
    cameraAt(20);
    frame();
    EXPECT_TRUE(bubble->isVisible());

    // Staying in range tells nothing: a mark set behind the node's back survives.
    bubble->onHidden();
    frame();
    EXPECT_FALSE(bubble->isVisible());
    bubble->onMadeVisible();

    // Leaving: hidden again; staying out tells nothing either.
    cameraAt(80);
    frame();
    EXPECT_FALSE(bubble->isVisible());
    bubble->onMadeVisible();
    frame();
    EXPECT_TRUE(bubble->isVisible());
    lod->remove();
}

TEST_F(LODMaterialHooksTest, InRangeAtFirstOrWithSeveralLevelsNothingIsTold)
{
    scene::ISceneNode* root = irr_driver->getSceneManager()->getRootSceneNode();
    const struct
    {
        const char* name;
        int levels;
        float camera;
    } cases[] = {
        {"one level, in range from the start", 1, 20},
        {"two levels, out of range of both", 2, 500},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        scene::SMesh* m = mesh();
        BubbleEffectProvider* bubble =
            material_manager->getMaterial("bubble.png")->getBubbleCallback(m->getMeshBuffer(0));
        ASSERT_NE(bubble, nullptr);
        LODNode* lod = new LODNode("bubbles", root, irr_driver->getSceneManager());
        lod->add(50, irr_driver->addMesh(m), true);
        if (c.levels == 2)
        {
            scene::SMesh* far_mesh = irr_driver->createTexturedQuadMesh(nullptr, 2, 2);
            lod->add(100, irr_driver->addMesh(far_mesh), true);
            far_mesh->drop();
        }
        m->drop();
        cameraAt(c.camera);
        frame();
        EXPECT_TRUE(bubble->isVisible());
        EXPECT_EQ(bubble->getTransparency(), 1.0f);
        lod->remove();
    }
}
