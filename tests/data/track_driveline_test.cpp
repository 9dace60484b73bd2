// Loads the driveline of every shipped race track through the game's own driveline reader,
// forwards and in reverse: no warning, the lap length a race needs, and the default start grid
// on the road behind the start line, standing on the track's collision mesh.
#include "io/file_manager.hpp"
#include "physics/triangle_mesh.hpp"
#include "support/game_dirs.hpp"
#include "tracks/graph_node.hpp"
#include "tracks/quad.hpp"
#include "tracks/quad_graph.hpp"
#include "tracks/quad_set.hpp"
#include "utils/vec3.hpp"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
fs::path repoData()
{
    return fs::path(TestEnv::repositoryDataDir());
}

std::vector<std::string> raceTracks()
{
    std::vector<std::string> out;
    for (const std::string& ident : TestEnv::shippedTracks())
    {
        std::string text = TestEnv::readFile(repoData() / "tracks" / ident / "track.xml");
        // Cutscenes have no driveline.
        if (!text.empty() && text.find("arena=") == std::string::npos && text.find("soccer=") == std::string::npos &&
            text.find("cutscene=") == std::string::npos)
            out.push_back(ident);
    }
    return out;
}

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

/** The track's main model as the game's collision mesh (triangles without materials). */
std::unique_ptr<TriangleMesh> collisionMesh(const fs::path& dir)
{
    irr::IrrlichtDevice* device = irr::createDevice(irr::video::EDT_NULL);
    if (!device)
        return nullptr;
    auto mesh = std::make_unique<TriangleMesh>(0.6f);
    irr::scene::IAnimatedMesh* am = device->getSceneManager()->getMesh((dir / "track.b3d").c_str());
    if (am)
    {
        irr::scene::IMesh* m = am->getMesh(0);
        for (irr::u32 b = 0; b < m->getMeshBufferCount(); ++b)
        {
            irr::scene::IMeshBuffer* mb = m->getMeshBuffer(b);
            const irr::u16* idx = mb->getIndices();
            for (irr::u32 i = 0; i + 2 < mb->getIndexCount(); i += 3)
            {
                Vec3 p[3], n[3];
                for (int k = 0; k < 3; ++k)
                {
                    p[k] = Vec3(mb->getPosition(idx[i + k]));
                    n[k] = Vec3(mb->getNormal(idx[i + k]));
                }
                mesh->addTriangle(p[0], p[1], p[2], n[0], n[1], n[2], nullptr);
            }
        }
        mesh->createCollisionShape(true);
    }
    device->drop();
    return am ? std::move(mesh) : nullptr;
}

struct Loaded
{
    std::unique_ptr<QuadGraph> graph;
    std::string output;
};

class ShippedDriveline : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        TestEnv::startFileManager();
        dir = repoData() / "tracks" / GetParam();
    }
    void TearDown() override { TestEnv::stopFileManager(); }

    Loaded load(bool reverse)
    {
        Loaded l;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        l.graph = std::make_unique<QuadGraph>((dir / "quads.xml").string(), (dir / "graph.xml").string(), reverse);
        l.graph->setupPaths();
        l.output = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        return l;
    }

    TestEnv::GameDirs m_dirs{repoData().parent_path().string()};
    fs::path dir;
};
} // namespace

TEST_P(ShippedDriveline, LoadsWithoutWarningsAndHasARaceLength)
{
    for (bool reverse : {false, true})
    {
        SCOPED_TRACE(reverse ? "reverse" : "forwards");
        Loaded l = load(reverse);
        EXPECT_EQ(lower(l.output).find("warn"), std::string::npos) << l.output;
        EXPECT_EQ(lower(l.output).find("error"), std::string::npos) << l.output;
        ASSERT_GT(l.graph->getNumNodes(), 0u);
        EXPECT_EQ(l.graph->getNumNodes(), l.graph->getQuadSet().getNumberOfQuads());
        EXPECT_GE(l.graph->getLapLength(), 800.0f);
        EXPECT_LE(l.graph->getLapLength(), 1500.0f);
        // Every node's own centre lies on its quad as the game tests it.
        for (unsigned n = 0; n < l.graph->getNumNodes(); ++n)
            ASSERT_TRUE(l.graph->getQuadOfNode(n).pointInQuad(l.graph->getQuadOfNode(n).getCenter())) << n;
    }
}

TEST_P(ShippedDriveline, DefaultStartGridStandsOnTheRoadBehindTheLine)
{
    std::unique_ptr<TriangleMesh> ground = collisionMesh(dir);
    ASSERT_NE(ground, nullptr);
    for (bool reverse : {false, true})
    {
        SCOPED_TRACE(reverse ? "reverse" : "forwards");
        Loaded l = load(reverse);
        ASSERT_GT(l.graph->getNumNodes(), 0u);
        // The scene's "default-start": four karts a row, 1.5 apart along, 3 across, 0.1 up.
        std::vector<btTransform> grid(8);
        l.graph->setDefaultStartPositions(&grid, 4, 1.5f, 3.0f, 0.1f);
        const float lap = l.graph->getLapLength();
        for (size_t k = 0; k < grid.size(); ++k)
        {
            Vec3 p(grid[k].getOrigin());
            int sector = QuadGraph::UNKNOWN_SECTOR;
            l.graph->findRoadSector(p, &sector);
            ASSERT_NE(sector, QuadGraph::UNKNOWN_SECTOR) << "kart " << k << " is off the road";
            Vec3 track_coords;
            l.graph->spatialToTrack(&track_coords, p, sector);
            // Behind the line: at the very end of the lap, not past its start.
            EXPECT_GT(track_coords.getZ(), lap - 30.0f) << "kart " << k;
            EXPECT_LT(track_coords.getZ(), lap) << "kart " << k;
            btVector3 hit;
            const Material* material = nullptr;
            ASSERT_TRUE(ground->castRay(p + btVector3(0, 1, 0), p - btVector3(0, 2, 0), &hit, &material))
                << "kart " << k << " has no ground";
            EXPECT_NEAR(hit.getY(), p.getY() - 0.1f, 0.5f) << "kart " << k;
        }
    }
}

TEST_P(ShippedDriveline, EveryQuadCentreMeetsTheCollisionMesh)
{
    std::unique_ptr<TriangleMesh> ground = collisionMesh(dir);
    ASSERT_NE(ground, nullptr);
    Loaded l = load(false);
    const QuadSet& quads = l.graph->getQuadSet();
    for (unsigned q = 0; q < quads.getNumberOfQuads(); ++q)
    {
        const Vec3& c = quads.getQuad(q).getCenter();
        btVector3 hit;
        const Material* material = nullptr;
        ASSERT_TRUE(ground->castRay(c + btVector3(0, 0.5f, 0), c - btVector3(0, 0.5f, 0), &hit, &material))
            << "quad " << q << " lies more than half a metre off the road mesh";
    }
}

INSTANTIATE_TEST_SUITE_P(Tracks, ShippedDriveline, ::testing::ValuesIn(raceTracks()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
