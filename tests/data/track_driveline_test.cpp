// Loads the driveline of every shipped race track through the game's own driveline reader,
// forwards and in reverse: no warning, the lap length a race needs, the default start grid
// on the road behind the start line, standing on the track's collision mesh, and the bends of the
// road marked as turns for the computer drivers.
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
#include <cmath>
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

// The computer drivers know a bend from the driveline: a node whose heading changes by 0.1 rad or
// more towards its successor starts a turn, and only in a turn long enough for a skid bonus do
// they skid. Driveline quads as short in a wide bend as on a straight never turn that much, and
// the drivers never skid. Here each node of the main loop is judged by the road itself: where the
// loop's heading changes by 0.4 rad or more over the 40 m around the node (a radius of 100 m or
// less), the node must be a turn to that side. A few nodes where a bend starts or ends may fall
// either way.
TEST_P(ShippedDriveline, BendsOfTheRoadAreTurnsOfTheirSide)
{
    Loaded l = load(false);
    const QuadGraph& graph = *l.graph;
    ASSERT_GT(graph.getNumNodes(), 2u);
    std::vector<unsigned> loop{0};
    while (loop.size() <= graph.getNumNodes())
    {
        const GraphNode& node = graph.getNode(loop.back());
        ASSERT_GT(node.getNumberOfSuccessors(), 0u) << loop.back();
        const unsigned next = (unsigned)node.getSuccessor(0);
        if (next == 0)
            break;
        loop.push_back(next);
    }
    ASSERT_LE(loop.size(), graph.getNumNodes()) << "the main loop does not return to the start";
    const size_t n = loop.size();
    auto centre = [&](size_t k) { return graph.getNode(loop[k % n]).getCenter(); };
    auto length = [&](size_t k) { return (centre(k + 1) - centre(k)).length(); };
    std::vector<double> heading(n);
    for (size_t k = 0; k < n; ++k)
        heading[k] = std::atan2(centre(k + 1).getX() - centre(k).getX(), centre(k + 1).getZ() - centre(k).getZ());
    auto wrap = [](double a) { return std::remainder(a, 2.0 * M_PI); };

    int bend_nodes = 0, turning = 0;
    for (size_t i = 0; i < n; ++i)
    {
        // The turn stored for node i along its successor j is the one that starts at j.
        const size_t j = (i + 1) % n;
        size_t back = j;
        for (double d = 0.0; d < 20.0;)
        {
            back = (back + n - 1) % n;
            d += length(back);
        }
        size_t ahead = j;
        for (double d = 0.0; d < 20.0; ahead = (ahead + 1) % n)
            d += length(ahead);
        const double change = wrap(heading[(ahead + n - 1) % n] - heading[back]);
        if (std::fabs(change) < 0.4)
            continue;
        ++bend_nodes;
        GraphNode::DirectionType dir;
        unsigned last = 0;
        graph.getNode(loop[i]).getDirectionData(0, &dir, &last);
        if (dir == (change > 0.0 ? GraphNode::TURN_LEFT : GraphNode::TURN_RIGHT))
            ++turning;
    }
    ASSERT_GT(bend_nodes, 0) << "no bend of 100 m radius or less on the whole lap";
    EXPECT_GE(turning, 0.9 * bend_nodes) << turning << " of " << bend_nodes << " nodes in bends are turns";
}

INSTANTIATE_TEST_SUITE_P(Tracks, ShippedDriveline, ::testing::ValuesIn(raceTracks()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
