// The computer drivers' common base and the default AI's geometry on generated drivelines: angle
// wrapping, stuck detection from track collisions, path choice around "ai-ignore" quads, steering
// towards a point, the steering rate, the curve radius and the turn-speed lookup.
#include "karts/controllers/ai_base_controller.hpp"

#include "config/qvr_config.hpp"
#include "graphics/material_manager.hpp"
#include "karts/controllers/ai_properties.hpp"
#include "karts/controllers/skidding_ai.hpp"
#include "karts/kart_properties.hpp"
#include "karts/kart_properties_manager.hpp"
#include "support/game_dirs.hpp"
#include "support/test_env.hpp"
#include "support/test_world.hpp"
#include "tracks/driveline_builder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>

namespace
{
/** A kart without physics at a chosen place and heading, with a fixed maximum steering angle. */
class PlacedKart : public TestDoubles::StillKart
{
public:
    explicit PlacedKart(const KartProperties* properties) : StillKart(0, properties) {}
    float getMaxSteerAngle() const override { return m_max_steer; }
    float getSpeed() const override { return m_speed; }
    void place(const Vec3& xyz, float heading)
    {
        btTransform t(btQuaternion(btVector3(0, 1, 0), heading), xyz);
        setTrans(t);
    }
    float m_max_steer = 0.5f;
    float m_speed = 0.0f;
};

/** The base with its protected state reachable. */
class OpenBase : public AIBaseController
{
public:
    using AIBaseController::AIBaseController;
    using AIBaseController::m_next_node_index;
    using AIBaseController::m_successor_index;
    using AIBaseController::m_track_node;
};

class AIBaseTest : public ::testing::Test
{
protected:
    AIBaseTest() : m_dirs(std::filesystem::path(TestEnv::repositoryDataDir()).parent_path().string()) {}
    void SetUp() override
    {
        TestEnv::startFileManager();
        qvr_config = new QVRConfig();
        qvr_config->load(TestEnv::repositoryDataDir() + "/qvr_config.xml");
        m_properties.copyFrom(qvr_config->getDefaultKartProperties());
        m_kart = std::make_unique<PlacedKart>(&m_properties);
    }
    void TearDown() override
    {
        m_kart.reset();
        if (kart_properties_manager)
        {
            kart_properties_manager->unloadAllKarts();
            delete kart_properties_manager;
            kart_properties_manager = nullptr;
        }
        delete material_manager;
        material_manager = nullptr;
        delete qvr_config;
        qvr_config = nullptr;
        TestEnv::stopFileManager();
    }
    const AIProperties& ai() const { return *m_properties.getAIProperties(0); }

    TestEnv::GameDirs m_dirs;
    KartProperties m_properties;
    std::unique_ptr<PlacedKart> m_kart;
};
} // namespace

TEST(AIBaseAngles, NormalizeAngleWrapsIntoMinusPiToPi)
{
    const struct
    {
        float in, out;
    } cases[] = {{7.0f, 0.7168147f},  {-4.0f, 2.2831853f}, {0.0f, 0.0f},        {3.0f, 3.0f},
                 {3.2f, -3.0831853f}, {-3.2f, 3.0831853f}, {20.0f, 1.1504440f}, {-20.0f, -1.1504440f}};
    for (const auto& c : cases)
        EXPECT_NEAR(c.out, AIBaseController::normalizeAngle(c.in), 1e-5f) << c.in;
}

TEST_F(AIBaseTest, ThreeSeparateTrackCollisionsWithinTwoAndAHalfSecondsMeanStuck)
{
    TestDoubles::TrackPhysicsWorld world(nullptr);
    const struct
    {
        std::vector<float> times;
        bool stuck;
    } cases[] = {
        {{10.0f, 10.1f, 10.5f, 11.7f}, true},     // 10.1 is the same crash; 10.0 .. 11.7 spans 1.7 s
        {{10.0f, 10.5f, 11.4f}, false},           // spans only 1.4 s
        {{10.0f, 10.5f, 11.4f, 13.2f}, false},    // 10.0 and 10.5 drop out, two entries remain
        {{10.0f, 10.5f, 11.4f, 13.0f}, true},     // 10.5 is exactly 2.5 s old and stays
        {{10.0f, 10.19f, 10.38f, 10.57f}, false}, // one long scrape
    };
    for (const auto& c : cases)
    {
        OpenBase driver(m_kart.get());
        for (float t : c.times)
        {
            world.setTime(t);
            driver.crashed((const Material*)nullptr);
        }
        EXPECT_EQ(c.stuck, driver.isStuck()) << "last collision at " << c.times.back();
        // Collisions with karts never count.
        OpenBase other(m_kart.get());
        for (float t : c.times)
        {
            world.setTime(t);
            other.crashed((const AbstractKart*)nullptr);
        }
        EXPECT_FALSE(other.isStuck());
    }
    // The flag lasts one frame: the base update clears it.
    OpenBase driver(m_kart.get());
    for (float t : {1.0f, 2.0f, 3.0f})
    {
        world.setTime(t);
        driver.crashed((const Material*)nullptr);
    }
    ASSERT_TRUE(driver.isStuck());
    driver.update(1.0f / 60.0f);
    EXPECT_FALSE(driver.isStuck());
}

TEST_F(AIBaseTest, ThePathAvoidsAIIgnoreQuadsUnlessTheyAreTheOnlyWay)
{
    using DrivelineBuilder::square;
    // Node 0 forks to 1 (ai-ignore) and 2; node 3 leads only to 4, which is ai-ignore.
    const std::string quads = "<quads>" + square(0, 0) + square(0, 10, 0, " ai-ignore=\"true\"") +
                              square(5, 10) + square(0, 20) + square(0, 30, 0, " ai-ignore=\"true\"") +
                              "</quads>";
    auto graph =
        DrivelineBuilder::build(quads, std::string("<graph><node-list from-quad=\"0\" to-quad=\"4\"/>"
                                                   "<edge from=\"0\" to=\"1\"/><edge from=\"0\" to=\"2\"/>"
                                                   "<edge from=\"1\" to=\"3\"/><edge from=\"2\" to=\"3\"/>"
                                                   "<edge from=\"3\" to=\"4\"/><edge from=\"4\" to=\"0\"/>"
                                                   "</graph>"));
    ASSERT_EQ(graph.get(), QuadGraph::m_quad_graph);
    const unsigned int seed = (unsigned int)std::time(nullptr);
    std::printf("seed %u\n", seed);
    std::srand(seed);
    OpenBase driver(m_kart.get());
    for (int i = 0; i < 50; i++)
    {
        driver.computePath();
        EXPECT_EQ(2, driver.m_next_node_index[0]);
        EXPECT_EQ(1, driver.m_successor_index[0]); // the position in node 0's full list
        EXPECT_EQ(4, driver.m_next_node_index[3]);
        const std::vector<int> ahead = driver.getLookAhead(0);
        EXPECT_EQ((std::vector<int>{2, 3, 4, 0, 2, 3, 4, 0, 2, 3}), ahead);
    }
}

TEST_F(AIBaseTest, BothWaysOfAForkAreTaken)
{
    using DrivelineBuilder::square;
    const std::string quads =
        "<quads>" + square(0, 0) + square(-5, 10) + square(5, 10) + square(0, 20) + "</quads>";
    auto graph =
        DrivelineBuilder::build(quads, std::string("<graph><node-list from-quad=\"0\" to-quad=\"3\"/>"
                                                   "<edge from=\"0\" to=\"1\"/><edge from=\"0\" to=\"2\"/>"
                                                   "<edge from=\"1\" to=\"3\"/><edge from=\"2\" to=\"3\"/>"
                                                   "<edge from=\"3\" to=\"0\"/></graph>"));
    const unsigned int seed = (unsigned int)std::time(nullptr);
    std::printf("seed %u\n", seed);
    std::srand(seed);
    OpenBase driver(m_kart.get());
    int taken[3] = {0, 0, 0};
    for (int i = 0; i < 200; i++)
    {
        driver.newLap(i + 1);
        taken[driver.m_next_node_index[0]]++;
    }
    EXPECT_GT(taken[1], 40);
    EXPECT_GT(taken[2], 40);
    // The first lap keeps the path of the start.
    const int before = driver.m_next_node_index[0];
    for (int i = 0; i < 20; i++)
    {
        driver.newLap(0);
        EXPECT_EQ(before, driver.m_next_node_index[0]);
    }
}

TEST_F(AIBaseTest, NodeTrackingFollowsTheKartAndFallsBackToTheNearestNode)
{
    // Three quads of 8 x 10 in a row along +z, closed into a loop.
    auto graph = DrivelineBuilder::build(DrivelineBuilder::road(3), std::nullopt);
    OpenBase driver(m_kart.get());
    EXPECT_EQ(QuadGraph::UNKNOWN_SECTOR, driver.getTrackNode());
    const struct
    {
        Vec3 at;
        int node;
    } steps[] = {
        {Vec3(0, 0, 5), 0},  // on the road
        {Vec3(1, 0, 15), 1}, // the next quad (a look-ahead candidate)
        {Vec3(9, 0, 25), 2}, // off the road beside quad 2: the nearest node
        {Vec3(0, 0, 25), 2}, // back on it
        {Vec3(0, 0, 5), 0},  // a jump ahead around the loop
    };
    for (const auto& s : steps)
    {
        m_kart->place(s.at, 0.0f);
        driver.update(0.1f);
        EXPECT_EQ(s.node, driver.getTrackNode()) << TestEnv::vecText(s.at);
    }
}

TEST_F(AIBaseTest, SteeringTowardsAPoint)
{
    // A shipped kart's properties: the wheel base comes from its model.
    material_manager = new MaterialManager();
    kart_properties_manager = new KartPropertiesManager();
    kart_properties_manager->unloadAllKarts();
    KartPropertiesManager::addKartSearchDir(TestEnv::repositoryDataDir() + "/karts/");
    kart_properties_manager->loadAllKarts(false);
    const KartProperties* pim = kart_properties_manager->getKart("pim");
    ASSERT_NE(nullptr, pim);
    m_properties.copyFrom(pim);
    OpenBase driver(m_kart.get());
    const float max = m_kart->m_max_steer;
    const float full = max * ai().getSkiddingThreshold() + 0.1f;
    const float wheel_base = m_properties.getWheelBase();
    ASSERT_GT(wheel_base, 0.0f);
    const float heading = 0.7f;
    const Vec3 origin(3, 1, -2);
    m_kart->place(origin, heading);
    // Points given in the kart's frame (x to the side positive steering turns to, z ahead).
    auto world = [&](float x, float z)
    {
        return origin + Vec3(x * std::cos(heading) + z * std::sin(heading), 0,
                             -x * std::sin(heading) + z * std::cos(heading));
    };
    EXPECT_NEAR(full, driver.steerToPoint(world(5, 0)), 1e-5f);   // level, at the side
    EXPECT_NEAR(-full, driver.steerToPoint(world(-5, 1)), 1e-5f); // more to the side than ahead
    EXPECT_NEAR(0.0f, driver.steerToPoint(world(0, -5)), 1e-5f);  // exactly behind
    EXPECT_NEAR(0.0f, driver.steerToPoint(world(0, 5)), 1e-5f);   // straight ahead
    EXPECT_NEAR(0.0f, driver.steerToPoint(origin), 1e-5f);        // the kart's own place
    // Ahead and a little to the side: the circle through the point.
    const float r = (1.0f + 100.0f) / 2.0f;
    EXPECT_NEAR(2.0f * std::asin(wheel_base / r), driver.steerToPoint(world(1, 10)), 1e-4f);
    EXPECT_NEAR(-2.0f * std::asin(wheel_base / r), driver.steerToPoint(world(-1, 10)), 1e-4f);
    // A circle tighter than the wheel base can drive: the full skid angle.
    EXPECT_NEAR(full, driver.steerToPoint(world(0.4f * wheel_base, 0.5f * wheel_base)), 1e-5f);
}

TEST_F(AIBaseTest, SteeringMovesAtMostByTheFrameTimeOverTheFullSteerTime)
{
    OpenBase driver(m_kart.get());
    const float step = 0.1f / ai().getTimeFullSteer();
    driver.setSteering(10.0f, 0.1f);
    EXPECT_NEAR(step, m_kart->getControls().m_steer, 1e-6f);
    driver.setSteering(10.0f, 0.1f);
    EXPECT_NEAR(std::min(1.0f, 2 * step), m_kart->getControls().m_steer, 1e-6f);
    for (int i = 0; i < 100; i++)
        driver.setSteering(10.0f, 0.1f);
    EXPECT_FLOAT_EQ(1.0f, m_kart->getControls().m_steer);
    driver.setSteering(-0.25f * m_kart->m_max_steer, 0.1f);
    EXPECT_NEAR(std::max(-0.25f, 1.0f - step), m_kart->getControls().m_steer, 1e-6f);
}

TEST(AICurve, TheCircleThroughTheEndOfTheCurve)
{
    const struct
    {
        Vec3 start, tangent, end;
        Vec3 centre;
        float radius;
    } cases[] = {
        // A quarter circle to the right and to the left.
        {Vec3(0, 0, 0), Vec3(0, 0, 1), Vec3(10, 0, 10), Vec3(10, 0, 0), 10.0f},
        {Vec3(0, 2, 0), Vec3(0, 0, 1), Vec3(-10, 0, 10), Vec3(-10, 2, 0), 10.0f},
        // Half a circle.
        {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 0, -20), Vec3(0, 0, -10), 10.0f},
        // Straight ahead, and a point a hair off the straight: half the way as radius.
        {Vec3(0, 0, 0), Vec3(0, 0, 1), Vec3(0, 0, 20), Vec3(0, 0, 10), 10.0f},
        {Vec3(0, 0, 0), Vec3(0, 0, 1), Vec3(1e-8f, 0, 20), Vec3(0, 0, 10), 10.0f},
        // Straight behind (collinear the other way), and slanted: the tangent need not be a unit.
        {Vec3(0, 0, 0), Vec3(0, 0, 1), Vec3(0, 0, -20), Vec3(0, 0, -10), 10.0f},
        {Vec3(1, 0, 1), Vec3(3, 0, 3), Vec3(11, 0, 11), Vec3(6, 0, 6), 7.0710678f},
        // The end on the start, or a hair beside it: no curve at all.
        {Vec3(5, 0, 5), Vec3(0, 0, 1), Vec3(5, 0, 5), Vec3(5, 0, 5), 0.0f},
        {Vec3(5, 0, 5), Vec3(0, 0, 1), Vec3(5.0000005f, 0, 5), Vec3(5, 0, 5), 0.0f},
    };
    for (const auto& c : cases)
    {
        Vec3 centre;
        float radius = -1.0f;
        SkiddingAI::determineTurnRadius(c.start, c.tangent, c.end, &centre, &radius);
        SCOPED_TRACE(TestEnv::vecText(c.end));
        EXPECT_TRUE(std::isfinite(radius));
        EXPECT_NEAR(c.radius, radius, 1e-3f);
        EXPECT_NEAR(c.centre.getX(), centre.getX(), 1e-3f);
        EXPECT_NEAR(c.centre.getY(), centre.getY(), 1e-3f);
        EXPECT_NEAR(c.centre.getZ(), centre.getZ(), 1e-3f);
    }
}

TEST(AICurve, TheTurnSpeedIsTheInverseOfTheTurnTable)
{
    const std::vector<float> speeds = {0.0f, 10.0f, 30.0f};
    const std::vector<float> rising = {0.1f, 0.2f, 0.4f};
    const std::vector<float> falling = {0.6f, 0.3f, 0.1f};
    const struct
    {
        const std::vector<float>* angles;
        float value, speed;
    } cases[] = {
        {&rising, 0.05f, 0.0f},  {&rising, 0.15f, 5.0f},  {&rising, 0.3f, 20.0f},
        {&rising, 0.4f, 30.0f},  {&rising, 0.9f, 30.0f},  {&falling, 0.7f, 0.0f},
        {&falling, 0.45f, 5.0f}, {&falling, 0.2f, 20.0f}, {&falling, 0.05f, 30.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.speed, SkiddingAI::speedForSteerAngle(speeds, *c.angles, c.value), 1e-4f) << c.value;
    EXPECT_FLOAT_EQ(7.0f, SkiddingAI::speedForSteerAngle({7.0f}, {0.3f}, 0.9f));
    EXPECT_FLOAT_EQ(0.0f, SkiddingAI::speedForSteerAngle({}, {}, 0.9f));
}
