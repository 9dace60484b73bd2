// The content tools' mesh writer: meshes it writes load in the engine's stock loader with the
// written counts, brushes and animation.
#include "support/test_env.hpp"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using namespace irr;

namespace
{
std::string toolsDir()
{
    return (fs::path(TestEnv::repositoryDataDir()).parent_path() / "tools").string();
}

/** Runs the writer script into `dir` and returns the counts it printed. */
std::map<std::string, int> writeTestMeshes(const std::string& dir)
{
    std::map<std::string, int> out;
    std::string script = (fs::path(TestEnv::fixturesDir()).parent_path() / "tools" / "write_test_meshes.py").string();
    std::string cmd = "python3 -B '" + script + "' '" + toolsDir() + "' '" + dir + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    if (!pipe)
        return out;
    char line[256];
    while (fgets(line, sizeof line, pipe.get()))
    {
        std::string s(line);
        size_t eq = s.find('=');
        if (eq != std::string::npos)
            out[s.substr(0, eq)] = std::atoi(s.c_str() + eq + 1);
    }
    return out;
}

class B3dWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        counts = writeTestMeshes(tmp.str());
        ASSERT_EQ(counts.count("vertices"), 1u) << "the mesh writer script did not run";
        device = createDevice(video::EDT_NULL);
        ASSERT_NE(device, nullptr);
        smgr = device->getSceneManager();
        // Textures are named by their bare names inside the model.
        device->getFileSystem()->addFileArchive(tmp.str().c_str(), false, false, io::EFAT_FOLDER);
    }
    void TearDown() override
    {
        if (device)
            device->drop();
    }

    void expectCounts(scene::IAnimatedMesh* mesh)
    {
        ASSERT_NE(mesh, nullptr);
        scene::IMesh* m = mesh->getMesh(0);
        ASSERT_EQ(static_cast<int>(m->getMeshBufferCount()), counts["buffers"]);
        int vertices = 0, triangles = 0;
        for (u32 i = 0; i < m->getMeshBufferCount(); ++i)
        {
            scene::IMeshBuffer* mb = m->getMeshBuffer(i);
            vertices += static_cast<int>(mb->getVertexCount());
            triangles += static_cast<int>(mb->getIndexCount() / 3);
            EXPECT_EQ(mb->getIndexType(), video::EIT_16BIT);
        }
        EXPECT_EQ(vertices, counts["vertices"]);
        EXPECT_EQ(triangles, counts["triangles"]);
        ASSERT_EQ(mesh->getMeshType(), scene::EAMT_SKINNED);
        auto* skinned = static_cast<scene::ISkinnedMesh*>(mesh);
        EXPECT_EQ(static_cast<int>(skinned->getJointCount()), counts["joints"]);
        EXPECT_GE(skinned->getJointNumber("joint"), 0);
    }

    TestEnv::TempDir tmp;
    std::map<std::string, int> counts;
    IrrlichtDevice* device = nullptr;
    scene::ISceneManager* smgr = nullptr;
};

/** The highest vertex of the skinned mesh at a frame. */
float topAtFrame(scene::ISkinnedMesh* mesh, float frame)
{
    mesh->animateMesh(frame, 1.0f);
    mesh->skinMesh();
    float top = -1e9f;
    for (u32 i = 0; i < mesh->getMeshBufferCount(); ++i)
    {
        scene::IMeshBuffer* mb = mesh->getMeshBuffer(i);
        for (u32 v = 0; v < mb->getVertexCount(); ++v)
            top = std::max(top, mb->getPosition(v).Y);
    }
    return top;
}
} // namespace

TEST_F(B3dWriterTest, LoadsWithTheWrittenCountsBrushesAndFrames)
{
    scene::IAnimatedMesh* mesh = smgr->getMesh((tmp.str() + "bar.b3d").c_str());
    expectCounts(mesh);
    ASSERT_FALSE(HasFailure());
    // File frames count from 1; the stock loader moves key k to engine frame k - 1 and
    // reports the last engine frame as the frame count.
    EXPECT_EQ(static_cast<int>(mesh->getFrameCount()), counts["frames"] - 1);
    EXPECT_FLOAT_EQ(mesh->getAnimationSpeed(), 25.0f);

    // One buffer per brush: the sides carry one texture, the ends two layers, vertex colours
    // and a second texture-coordinate set.
    std::map<std::string, scene::IMeshBuffer*> by_texture;
    scene::IMesh* m = mesh->getMesh(0);
    for (u32 i = 0; i < m->getMeshBufferCount(); ++i)
    {
        video::ITexture* t = m->getMeshBuffer(i)->getMaterial().getTexture(0);
        ASSERT_NE(t, nullptr) << "buffer " << i << " has no texture";
        by_texture[fs::path(t->getName().getPath().c_str()).filename().string()] = m->getMeshBuffer(i);
    }
    ASSERT_EQ(by_texture.count("side.png"), 1u);
    ASSERT_EQ(by_texture.count("end.png"), 1u);
    scene::IMeshBuffer* ends = by_texture["end.png"];
    ASSERT_NE(ends->getMaterial().getTexture(1), nullptr);
    EXPECT_EQ(fs::path(ends->getMaterial().getTexture(1)->getName().getPath().c_str()).filename(), "light.png");
    EXPECT_EQ(ends->getVertexType(), video::EVT_2TCOORDS);
    auto* v = static_cast<video::S3DVertex2TCoords*>(ends->getVertices());
    EXPECT_EQ(v[0].Color.getRed(), 255u);
    EXPECT_NEAR(static_cast<int>(v[0].Color.getGreen()), 127, 1);
    EXPECT_NEAR(v[1].TCoords2.X * 2.0f, v[1].TCoords.X, 1e-5f);
    // Normals as written: the top face points up.
    bool up = false;
    for (u32 i = 0; i < ends->getVertexCount(); ++i)
        up = up || (ends->getNormal(i).Y > 0.99f && ends->getPosition(i).Y > 1.99f);
    EXPECT_TRUE(up);
}

TEST_F(B3dWriterTest, TheBoneAnimationMovesTheWeightedVertices)
{
    auto* mesh = static_cast<scene::ISkinnedMesh*>(smgr->getMesh((tmp.str() + "bar.b3d").c_str()));
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getMeshType(), scene::EAMT_SKINNED);
    const float first = 0.0f, last = static_cast<float>(mesh->getFrameCount());
    float top_start = topAtFrame(mesh, first);
    float top_end = topAtFrame(mesh, last);
    EXPECT_NEAR(top_start, 2.0f, 0.05f);
    EXPECT_NEAR(top_end, 4.0f, 0.05f);

    // An animated scene node plays the animation: its joint moves between frames.
    scene::IAnimatedMeshSceneNode* node = smgr->addAnimatedMeshSceneNode(mesh);
    ASSERT_NE(node, nullptr);
    node->setJointMode(scene::EJUOR_READ);
    scene::IBoneSceneNode* joint = node->getJointNode("joint");
    ASSERT_NE(joint, nullptr);
    node->setCurrentFrame(first);
    node->animateJoints();
    core::vector3df at_start = joint->getPosition();
    node->setCurrentFrame(last); // the node stops one frame before the mesh's last frame
    node->animateJoints();
    core::vector3df at_end = joint->getPosition();
    EXPECT_NEAR(at_start.Y, 1.0f, 0.05f);
    EXPECT_NEAR(at_end.Y, 1.0f + 2.0f * node->getFrameNr() / last, 0.05f);
    EXPECT_GT(at_end.Y - at_start.Y, 1.5f);
}

TEST_F(B3dWriterTest, PackedArchiveHoldsOneStoredEntryNamedAfterIt)
{
    io::IFileSystem* fsys = device->getFileSystem();
    u32 before = fsys->getFileArchiveCount();
    ASSERT_TRUE(fsys->addFileArchive((tmp.str() + "bar_packed.b3dz").c_str(), false, true, io::EFAT_ZIP));
    io::IFileArchive* archive = fsys->getFileArchive(before);
    const io::IFileList* list = archive->getFileList();
    ASSERT_EQ(list->getFileCount(), 1u);
    EXPECT_EQ(std::string(list->getFileName(0).c_str()), "bar_packed.b3d");
    EXPECT_EQ(std::uintmax_t(list->getFileSize(0)), fs::file_size(tmp.path() / "bar.b3d"));
    expectCounts(smgr->getMesh("bar_packed.b3d"));
}
