// Tests of the hardware-skinning preparation: joint numbers packed into vertex colours, the joint
// matrices handed to the program, and the conversion itself on the null device and under OpenGL.
#include "graphics/hardware_skinning.hpp"

#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/lod_node.hpp"
#include "support/game_dirs.hpp"
#include "support/sanitizer_build.hpp"

#include <gtest/gtest.h>

#include <GL/gl.h>

#if QUAVARO_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

#include <string>
#include <vector>

using namespace irr;

namespace
{
/** Records what a shader callback sets. */
class RecordingServices : public video::IMaterialRendererServices
{
public:
    void setBasicRenderStates(const video::SMaterial&, const video::SMaterial&, bool) override {}
    bool setVertexShaderConstant(const c8* name, const f32* floats, int count) override
    {
        names.push_back(name);
        values.assign(floats, floats + count);
        return true;
    }
    bool setVertexShaderConstant(const c8*, const bool*, int) override { return true; }
    bool setVertexShaderConstant(const c8*, const s32*, int) override { return true; }
    void setVertexShaderConstant(const f32*, s32, s32) override {}
    bool setPixelShaderConstant(const c8*, const f32*, int) override { return true; }
    bool setPixelShaderConstant(const c8*, const bool*, int) override { return true; }
    bool setPixelShaderConstant(const c8*, const s32*, int) override { return true; }
    void setPixelShaderConstant(const f32*, s32, s32) override {}
    video::IVideoDriver* getVideoDriver() override { return nullptr; }

    std::vector<std::string> names;
    std::vector<f32> values;
};

/** A skinned mesh with one buffer of `vertices` vertices (triangles over them) and `joints`
 *  joints; `weights[j]` lists the vertices joint j moves. */
scene::ISkinnedMesh* makeSkinnedMesh(scene::ISceneManager* smgr, u32 vertices, u32 joints,
                                     const std::vector<std::vector<u32>>& weights)
{
    scene::ISkinnedMesh* mesh = smgr->createSkinnedMesh();
    scene::SSkinMeshBuffer* buffer = mesh->addMeshBuffer();
    for (u32 v = 0; v < vertices; ++v)
        buffer->Vertices_Standard.push_back(video::S3DVertex(f32(v), 0, 0, 0, 1, 0, video::SColor(0xffabcdef), 0, 0));
    for (u32 v = 0; v + 2 < vertices; ++v)
    {
        buffer->Indices.push_back(static_cast<u16>(v));
        buffer->Indices.push_back(static_cast<u16>(v + 1));
        buffer->Indices.push_back(static_cast<u16>(v + 2));
    }
    buffer->recalculateBoundingBox();
    for (u32 j = 0; j < joints; ++j)
    {
        scene::ISkinnedMesh::SJoint* joint = mesh->addJoint();
        joint->Name = ("joint" + std::to_string(j)).c_str();
        if (j >= weights.size())
            continue;
        for (u32 v : weights[j])
        {
            scene::ISkinnedMesh::SWeight* w = mesh->addWeight(joint);
            w->buffer_id = 0;
            w->vertex_id = v;
            w->strength = 1.f;
        }
    }
    mesh->finalize();
    return mesh;
}

video::SColor colorOf(scene::ISkinnedMesh* mesh, u32 vertex)
{
    return mesh->getMeshBuffers()[0]->getVertex(vertex)->Color;
}

class HardwareSkinningTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_device = createDevice(video::EDT_NULL);
        ASSERT_NE(m_device, nullptr);
        m_smgr = m_device->getSceneManager();
    }
    void TearDown() override { m_device->drop(); }

    IrrlichtDevice* m_device = nullptr;
    scene::ISceneManager* m_smgr = nullptr;
};
} // namespace

TEST_F(HardwareSkinningTest, JointNumbersArePackedInJointOrder)
{
    // Vertex 0: joints 0 and 3. Vertex 1: all five joints. Vertex 2: none.
    scene::ISkinnedMesh* mesh = makeSkinnedMesh(m_smgr, 4, 5, {{0, 1}, {1}, {1}, {0, 1}, {1, 3}});
    HardwareSkinning::packJointsIntoColors(mesh);
    EXPECT_EQ(colorOf(mesh, 0), video::SColor(0, 1, 4, 0)); // alpha, red, green, blue
    // A vertex with five joints keeps the first four, in joint order.
    EXPECT_EQ(colorOf(mesh, 1), video::SColor(4, 1, 2, 3));
    // A vertex that no joint moves ends with colour 0 (its old colour is gone).
    EXPECT_EQ(colorOf(mesh, 2), video::SColor(0));
    EXPECT_EQ(colorOf(mesh, 3), video::SColor(0, 5, 0, 0));
    mesh->drop();
}

TEST_F(HardwareSkinningTest, WeightsNamingMissingVerticesAreIgnored)
{
    scene::ISkinnedMesh* mesh = makeSkinnedMesh(m_smgr, 3, 2, {{0}, {}});
    // Weights added after the engine checked them: out of range for the mesh.
    scene::ISkinnedMesh::SJoint* joint = mesh->getAllJoints()[1];
    mesh->addWeight(joint)->buffer_id = 3;
    joint->Weights.getLast().vertex_id = 0;
    mesh->addWeight(joint)->buffer_id = 0;
    joint->Weights.getLast().vertex_id = 99;
    HardwareSkinning::packJointsIntoColors(mesh);
    EXPECT_EQ(colorOf(mesh, 0), video::SColor(0, 1, 0, 0));
    EXPECT_EQ(colorOf(mesh, 1), video::SColor(0));
    mesh->drop();
}

TEST_F(HardwareSkinningTest, CallbackUploadsOneMatrixPerJoint)
{
    struct Case
    {
        u32 joints;
        u32 uploaded;
    };
    // No joints: an empty array. More joints than the program holds: only as many as it holds.
    for (const Case c : {Case{0, 0}, Case{2, 2}, Case{60, HWSkinningCallback::MAX_JOINTS}})
    {
        SCOPED_TRACE(c.joints);
        scene::ISkinnedMesh* mesh = makeSkinnedMesh(m_smgr, 3, c.joints, {});
        for (u32 j = 0; j < c.joints; ++j)
        {
            scene::ISkinnedMesh::SJoint* joint = mesh->getAllJoints()[j];
            joint->GlobalAnimatedMatrix.setTranslation(core::vector3df(f32(j), 2, 3));
            joint->GlobalInversedMatrix.setScale(core::vector3df(2, 2, 2));
        }
        scene::IAnimatedMeshSceneNode* node = m_smgr->addAnimatedMeshSceneNode(mesh);
        HWSkinningCallback* callback = new HWSkinningCallback(node);
        RecordingServices services;
        callback->OnSetConstants(&services, 0);
        ASSERT_EQ(services.names.size(), 1u);
        EXPECT_EQ(services.names[0], "JointTransform");
        ASSERT_EQ(services.values.size(), 16u * c.uploaded);
        for (u32 j = 0; j < c.uploaded; ++j)
        {
            const scene::ISkinnedMesh::SJoint* joint = mesh->getAllJoints()[j];
            const core::matrix4 expected = joint->GlobalAnimatedMatrix * joint->GlobalInversedMatrix;
            for (u32 k = 0; k < 16; ++k)
                ASSERT_FLOAT_EQ(services.values[j * 16 + k], expected[k]) << "joint " << j << " element " << k;
        }
        if (c.uploaded > 0)
        {
            EXPECT_FLOAT_EQ(services.values[0], 2.f);   // the scale of the inverse matrix
            EXPECT_FLOAT_EQ(services.values[13], 2.f);  // the translation's y
        }
        callback->drop();
        node->remove();
        mesh->drop();
    }
}

TEST_F(HardwareSkinningTest, NodesThatCannotBeConvertedStayUntouched)
{
    TestEnv::GameDirs dirs(std::filesystem::path(TestEnv::repositoryDataDir()).parent_path().string());
    TestEnv::startFileManager();
    EXPECT_FALSE(HardwareSkinning::prepareNode(nullptr));

    // The null driver compiles no program: the mesh keeps being skinned on the CPU.
    scene::ISkinnedMesh* mesh = makeSkinnedMesh(m_smgr, 3, 1, {{0, 1, 2}});
    scene::IAnimatedMeshSceneNode* node = m_smgr->addAnimatedMeshSceneNode(mesh);
    EXPECT_FALSE(HardwareSkinning::prepareNode(node));
    EXPECT_EQ(node->getMaterial(0).MaterialType, video::EMT_SOLID);
    EXPECT_EQ(colorOf(mesh, 0), video::SColor(0xffabcdef));

    // Too many joints for the program's matrix array.
    scene::ISkinnedMesh* big = makeSkinnedMesh(m_smgr, 3, HWSkinningCallback::MAX_JOINTS + 1, {{0}});
    scene::IAnimatedMeshSceneNode* big_node = m_smgr->addAnimatedMeshSceneNode(big);
    EXPECT_FALSE(HardwareSkinning::prepareNode(big_node));
    EXPECT_EQ(colorOf(big, 0), video::SColor(0xffabcdef));
    mesh->drop();
    big->drop();
}

namespace
{
/** An OpenGL device in a small window (needs an X display, as under test.sh). */
class HardwareSkinningGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestEnv::startFileManager();
        SIrrlichtCreationParameters params;
        params.DriverType = video::EDT_OPENGL;
        params.WindowSize = core::dimension2d<u32>(64, 64);
        m_device = createDeviceEx(params);
        if (!m_device)
            GTEST_SKIP() << "no OpenGL device (no X display?)";
        IrrDriver::keepDriverLibrariesLoaded();
        m_smgr = m_device->getSceneManager();
    }
    void TearDown() override
    {
        UserConfigParams::m_hw_skinning_enabled = false;
        if (m_device)
            m_device->drop();
    }

    /** Draws the scene and reads one pixel of the back buffer (the front one reads black under
     *  Xvfb) before the frame is shown. */
    video::SColor drawAndRead(u32 x, u32 y)
    {
#if QUAVARO_ADDRESS_SANITIZER
        // Mesa's software renderer keeps two small blocks from its first draw until the process
        // ends, allocated where no stack can be unwound (so no suppression can name them).
        __lsan::ScopedDisabler mesa_keeps_its_blocks;
#endif
        video::IVideoDriver* driver = m_device->getVideoDriver();
        driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
        m_smgr->drawAll();
        unsigned char rgba[4] = {};
        glReadBuffer(GL_BACK);
        glReadPixels(GLint(x), GLint(63 - y), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        driver->endScene();
        return video::SColor(255, rgba[0], rgba[1], rgba[2]);
    }

    TestEnv::GameDirs m_dirs{std::filesystem::path(TestEnv::repositoryDataDir()).parent_path().string()};
    IrrlichtDevice* m_device = nullptr;
    scene::ISceneManager* m_smgr = nullptr;
};
} // namespace

TEST_F(HardwareSkinningGLTest, LevelOfDetailNodePreparesAnimatedMeshesWhenEnabled)
{
    // A square of two triangles in the left half of the view, all of it moved by one joint that
    // is animated 2 units to the right: only the vertex program can move it there.
    scene::ISkinnedMesh* mesh = m_smgr->createSkinnedMesh();
    scene::SSkinMeshBuffer* buffer = mesh->addMeshBuffer();
    const video::SColor white(255, 255, 255, 255);
    buffer->Vertices_Standard.push_back(video::S3DVertex(-1.8f, -0.8f, 0, 0, 0, -1, white, 0, 1));
    buffer->Vertices_Standard.push_back(video::S3DVertex(-1.8f, 0.8f, 0, 0, 0, -1, white, 0, 0));
    buffer->Vertices_Standard.push_back(video::S3DVertex(-0.2f, 0.8f, 0, 0, 0, -1, white, 1, 0));
    buffer->Vertices_Standard.push_back(video::S3DVertex(-0.2f, -0.8f, 0, 0, 0, -1, white, 1, 1));
    for (u16 i : {0, 1, 2, 0, 2, 3})
        buffer->Indices.push_back(i);
    buffer->Material.BackfaceCulling = false;
    buffer->Material.Lighting = false;
    buffer->recalculateBoundingBox();
    scene::ISkinnedMesh::SJoint* joint = mesh->addJoint();
    for (u32 v = 0; v < 4; ++v)
    {
        scene::ISkinnedMesh::SWeight* w = mesh->addWeight(joint);
        w->buffer_id = 0;
        w->vertex_id = v;
        w->strength = 1.f;
    }
    for (f32 frame : {0.f, 10.f})
    {
        scene::ISkinnedMesh::SPositionKey* key = mesh->addPositionKey(joint);
        key->frame = frame;
        key->position = core::vector3df(2, 0, 0);
    }
    mesh->finalize();

    scene::ICameraSceneNode* camera = m_smgr->addCameraSceneNode(nullptr, core::vector3df(0, 0, -4),
                                                                 core::vector3df(0, 0, 0));
    camera->setAspectRatio(1.f);
    m_smgr->addLightSceneNode(nullptr, core::vector3df(0, 0, -10));

    UserConfigParams::m_hw_skinning_enabled = true;
    LODNode* lod = new LODNode("skinned", m_smgr->getRootSceneNode(), m_smgr);
    scene::IAnimatedMeshSceneNode* node = m_smgr->addAnimatedMeshSceneNode(mesh);
    node->setAnimationSpeed(0.f);
    lod->add(100, node, true);

    EXPECT_GE(node->getMaterial(0).MaterialType, video::EMT_ONETEXTURE_BLEND + 1)
        << "the node should use the registered skinning program";
    EXPECT_EQ(colorOf(mesh, 0), video::SColor(0, 1, 0, 0));

    // Left of the centre the square was; right of it the joint moved it to.
    const video::SColor left = drawAndRead(16, 32);
    const video::SColor right = drawAndRead(48, 32);
    EXPECT_LT(left.getRed() + left.getGreen() + left.getBlue(), 30u) << "the square stayed where it was";
    EXPECT_GT(right.getRed() + right.getGreen() + right.getBlue(), 200u) << "the square was not moved";
    mesh->drop();
}
