// Tests of the level-of-detail loader: which elements it keeps, the order of levels and groups, and
// the nodes it builds from fixture meshes on the null device.
#include "tracks/lod_node_loader.hpp"

#include "graphics/irr_driver.hpp"
#include "graphics/lod_node.hpp"
#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "support/game_dirs.hpp"
#include "tracks/b3d_fixture.hpp"

#include <gtest/gtest.h>

#include <memory>

using namespace irr;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace
{
class LodNodeLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override { TestEnv::startFileManager(); }
    void TearDown() override
    {
        for (scene::IMesh* mesh : m_cache)
            mesh->drop();
        TestEnv::stopFileManager();
    }

    /** Parses a scene text whose children are shown to the loader in order. */
    const XMLNode* scene(const std::string& children)
    {
        m_tree = std::make_unique<XMLNode>(m_dirs.tmp().write("scene.xml", "<scene>" + children + "</scene>"));
        for (unsigned int i = 0; i < m_tree->getNumNodes(); ++i)
            m_kept.push_back(m_loader.check(m_tree->getNode(i)));
        return m_tree.get();
    }

    /** Writes a small mesh (n squares side by side) into the temporary folder. */
    std::string mesh(const std::string& name, int squares)
    {
        std::vector<B3dFixture::Vertex> vertices;
        B3dFixture::Group group;
        for (int i = 0; i < squares; ++i)
        {
            const std::vector<int> s = B3dFixture::square(vertices, float(i) * 2, 0, 1, 0);
            group.indices.insert(group.indices.end(), s.begin(), s.end());
        }
        const std::string path = m_dirs.tmp().str() + name;
        B3dFixture::writeMesh(path, vertices, {group});
        return path;
    }

    /** The number of triangles of a level node's mesh. */
    static u32 triangles(scene::ISceneNode* node)
    {
        scene::IMesh* m = static_cast<scene::IMeshSceneNode*>(node)->getMesh();
        u32 count = 0;
        for (u32 i = 0; i < m->getMeshBufferCount(); ++i)
            count += m->getMeshBuffer(i)->getIndexCount() / 3;
        return count;
    }

    TestEnv::GameDirs m_dirs;
    std::unique_ptr<XMLNode> m_tree;
    LodNodeLoader m_loader;
    std::vector<bool> m_kept;
    std::vector<scene::IMesh*> m_cache;
    std::vector<LODNode*> m_nodes;
};
} // namespace

TEST_F(LodNodeLoaderTest, KeepsOnlyGroupedElementsAndTheLastLevelPerDistance)
{
    scene(R"(<static-object model="plain.b3d"/>
             <static-object lod_group="tree" lod_distance="50.2" model="a.b3d"/>
             <static-object lod_group="tree" lod_distance="50.9" model="b.b3d" tangents="y"/>
             <static-object lod_group="tree" lod_distance="-3" model="c.b3d"/>
             <static-object lod_group="tree" model="d.b3d"/>
             <static-object lod_group="tree" lod_distance="1e30" model="e.b3d"/>
             <object lod_group="tree" lod_instance="true" xyz="1 2 3"/>
             <object lod_group="" lod_instance="true"/>)");
    EXPECT_EQ(m_kept, (std::vector<bool>{false, true, true, true, true, true, true, false}));

    const std::map<int, LodModel>& tree = m_loader.getGroups().at("tree");
    ASSERT_EQ(tree.size(), 4u);
    // 50.2 and 50.9 both truncate to 50: the one read last remains.
    EXPECT_EQ(tree.at(50).m_model_file, "b.b3d");
    EXPECT_TRUE(tree.at(50).m_tangent);
    EXPECT_EQ(tree.at(50).m_xml, m_tree->getNode(2));
    // A level without distance is stored under -1, where the next one without distance would
    // replace it.
    EXPECT_EQ(tree.at(-3).m_model_file, "c.b3d");
    EXPECT_EQ(tree.at(-1).m_model_file, "d.b3d");
    // A distance beyond int is clamped, not undefined.
    EXPECT_EQ(tree.at(INT_MAX).m_model_file, "e.b3d");
    ASSERT_EQ(m_loader.getInstances().at("tree").size(), 1u);
    EXPECT_EQ(m_loader.getInstances().at("tree")[0], m_tree->getNode(6));

    m_loader.clear();
    EXPECT_TRUE(m_loader.getGroups().empty());
    EXPECT_TRUE(m_loader.getInstances().empty());
}

TEST_F(LodNodeLoaderTest, BuildsOneNodePerInstanceWithLevelsNearestFirst)
{
    mesh("near.b3d", 3);
    mesh("middle.b3d", 2);
    mesh("far.b3d", 1);
    scene(R"(<static-object lod_group="rock" lod_distance="120" model="far.b3d"/>
             <static-object lod_group="rock" lod_distance="40" model="near.b3d"/>
             <static-object lod_group="rock" lod_distance="80" model="middle.b3d"/>
             <object lod_group="rock" lod_instance="y" xyz="10 0 0"/>
             <object lod_group="rock" lod_instance="y" xyz="20 0 0" hpr="0 90 0" scale="2 2 2"/>
             <object lod_group="rock" lod_instance="y" xyz="30 0 0"/>)");
    std::string dir = m_dirs.tmp().str();
    dir.pop_back();
    m_loader.done(nullptr, dir, m_cache, m_nodes);

    ASSERT_EQ(m_nodes.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        LODNode* node = m_nodes[i];
        EXPECT_EQ(node->getGroupName(), "rock");
        EXPECT_EQ(node->getParent(), irr_driver->getSceneManager()->getRootSceneNode());
        EXPECT_EQ(node->getPosition(), core::vector3df(10.f * (i + 1), 0, 0));
        ASSERT_EQ(node->getAllNodes().size(), 3u);
        // Nearest first: 3, 2 and 1 squares.
        EXPECT_EQ(triangles(node->getAllNodes()[0]), 6u);
        EXPECT_EQ(triangles(node->getAllNodes()[1]), 4u);
        EXPECT_EQ(triangles(node->getAllNodes()[2]), 2u);
        // Only the last level keeps its exact distance; the others are spread by up to 20 %.
        EXPECT_EQ(node->getLevelDistances()[2], 120 * 120);
        EXPECT_NEAR(double(node->getLevelDistances()[0]), 1600.0, 320.0);
    }
    EXPECT_EQ(m_nodes[1]->getRotation(), core::vector3df(0, 90, 0));
    EXPECT_EQ(m_nodes[1]->getScale(), core::vector3df(2, 2, 2));
    // Every instance has mesh nodes of its own.
    EXPECT_NE(m_nodes[0]->getAllNodes()[0], m_nodes[1]->getAllNodes()[0]);
    // One cache entry per level of every instance.
    EXPECT_EQ(m_cache.size(), 9u);
}

TEST_F(LodNodeLoaderTest, GroupsComeInByteWiseOrderAndBrokenGroupsAreReported)
{
    mesh("one.b3d", 1);
    scene(R"(<object lod_group="a" lod_instance="y"/>
             <static-object lod_group="a" lod_distance="10" model="one.b3d"/>
             <object lod_group="B" lod_instance="y"/>
             <static-object lod_group="B" lod_distance="10" model="one.b3d"/>
             <static-object lod_group="B" lod_distance="20" model="missing.b3d"/>
             <object lod_group="empty" lod_instance="y"/>)");
    std::string dir = m_dirs.tmp().str();
    dir.pop_back();
    CaptureStderr();
    m_loader.done(nullptr, dir, m_cache, m_nodes);
    const std::string err = GetCapturedStderr();

    // "B" sorts before "a"; the instance of the group without levels gets no node.
    ASSERT_EQ(m_nodes.size(), 2u);
    EXPECT_EQ(m_nodes[0]->getGroupName(), "B");
    EXPECT_EQ(m_nodes[1]->getGroupName(), "a");
    // The missing level is left out; the node keeps the level it could load.
    EXPECT_EQ(m_nodes[0]->getAllNodes().size(), 1u);
    EXPECT_NE(err.find("[LodNodeLoader] WARNING, LOD group 'empty' is empty"), std::string::npos) << err;
    EXPECT_NE(err.find("Warning: object model '" + dir + "/missing.b3d' not found, ignored."), std::string::npos)
        << err;
}
