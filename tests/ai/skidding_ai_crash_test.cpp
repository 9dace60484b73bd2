// The default AI's collision look-ahead on a generated straight road: how far ahead it looks for
// karts (kart lengths by its forward speed, plus five, at least seven), which karts it ignores,
// when the look-ahead leaves the road, and on which side it passes a kart in its way.
#include "karts/controllers/skidding_ai.hpp"

#include "config/qvr_config.hpp"
#include "karts/kart_properties.hpp"
#include "race/race_manager.hpp"
#include "support/game_dirs.hpp"
#include "support/test_env.hpp"
#include "support/test_world.hpp"
#include "tracks/driveline_builder.hpp"

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

namespace
{
/** A kart 2 long and 1 wide with a body (so that it has a velocity in its own frame) and steerable
 *  wheels, placed at a chosen point and heading. */
class MovingKart : public TestDoubles::StillKart
{
public:
    MovingKart(unsigned int id, const KartProperties* properties) : StillKart(id, properties)
    {
        m_kart_length = 2.0f;
        m_kart_width = 1.0f;
        btTransform t = btTransform::getIdentity();
        createBody(1.0f, t, &m_shape, 0.0f);
    }
    /** At `xyz`, heading `heading`, moving forwards at `speed`. */
    void place(const Vec3& xyz, float heading, float speed)
    {
        setTrans(btTransform(btQuaternion(btVector3(0, 1, 0), heading), xyz));
        setVelocity(btVector3(speed * std::sin(heading), 0, speed * std::cos(heading)));
    }
    /** The wheels turn up to 0.5 rad (the driver's steering is a fraction of it). */
    float getMaxSteerAngle() const override { return 0.5f; }

private:
    btBoxShape m_shape{btVector3(0.5f, 0.25f, 1.0f)};
};

/** The driver with its look-ahead callable and its node settable. */
class OpenAI : public SkiddingAI
{
public:
    using SkiddingAI::checkCrashes;
    using SkiddingAI::handleSteering;
    using SkiddingAI::m_crashes;
    using SkiddingAI::m_track_node;
    using SkiddingAI::SkiddingAI;
};

class KartWorld : public TestDoubles::TrackPhysicsWorld
{
public:
    KartWorld() : TrackPhysicsWorld(nullptr) { setPhase(PHASE_RACE); }
    ~KartWorld() override { m_karts.clear(); }
    void add(AbstractKart* kart) { m_karts.push_back(kart); }
};

class CrashLookAheadTest : public ::testing::Test
{
protected:
    CrashLookAheadTest() : m_dirs(std::filesystem::path(TestEnv::repositoryDataDir()).parent_path().string())
    {
    }
    void SetUp() override
    {
        TestEnv::startFileManager();
        qvr_config = new QVRConfig();
        qvr_config->load(TestEnv::repositoryDataDir() + "/qvr_config.xml");
        race_manager = new RaceManager();
        m_properties.copyFrom(qvr_config->getDefaultKartProperties());
        // A straight road of 30 quads, 10 long and 8 wide, along +z from z = 0.
        m_graph = DrivelineBuilder::build(DrivelineBuilder::road(30), std::nullopt);
    }
    void TearDown() override
    {
        m_graph.reset();
        delete race_manager;
        race_manager = nullptr;
        delete qvr_config;
        qvr_config = nullptr;
        TestEnv::stopFileManager();
    }
    TestEnv::GameDirs m_dirs;
    KartProperties m_properties;
    std::unique_ptr<QuadGraph> m_graph;
};
} // namespace

TEST_F(CrashLookAheadTest, KartsInsideTheWindowAreSeenAndOthersAreNot)
{
    // The look-ahead samples kart-length steps 1 .. steps - 1 and sees a kart whose predicted
    // position is within one kart length of a sample: with steps = forward speed / length + 5
    // (7 below two lengths per second) it reaches steps x 2 m ahead.
    const struct
    {
        const char* name;
        float speed;       // own forward speed
        float other_ahead; // distance of the other kart ahead
        float other_speed; // its forward speed (same direction)
        float other_side;  // its lateral offset
        bool seen;
    } cases[] = {
        {"standing kart 20 ahead at 20 m/s", 20, 20, 0, 0, true},
        // 20 m/s: 15 steps, samples up to 28 m, so the window ends just before 30 m.
        {"standing kart 29.9 ahead at 20 m/s", 20, 29.9f, 0, 0, true},
        {"standing kart 30.1 ahead at 20 m/s", 20, 30.1f, 0, 0, false},
        // Below two lengths per second: 7 steps, samples up to 12 m.
        {"standing kart 13.9 ahead at 3 m/s", 3, 13.9f, 0, 0, true},
        {"standing kart 14.1 ahead at 3 m/s", 3, 14.1f, 0, 0, false},
        // The other kart is predicted forward: moving at 10 m/s it is 10 m further at the sample
        // of step 10 (20 m at 20 m/s takes 1 s) and runs out of the window.
        {"slower kart 20 ahead at 20 m/s", 20, 20, 10, 0, false},
        {"slower kart 5 ahead at 20 m/s", 20, 5, 10, 0, true},
        // A kart faster than this one is never an obstacle.
        {"faster kart 5 ahead", 20, 5, 25, 0, false},
        // Beside the line of samples by more than a kart length.
        {"kart 2.5 to the side", 20, 10, 0, 2.5f, false},
        {"kart 1.5 to the side", 20, 10, 0, 1.5f, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KartWorld world;
        MovingKart kart(0, &m_properties), other(1, &m_properties);
        world.add(&kart);
        world.add(&other);
        kart.place(Vec3(0, 0.5f, 5), 0.0f, c.speed);
        other.place(Vec3(c.other_side, 0.5f, 5 + c.other_ahead), 0.0f, c.other_speed);
        OpenAI ai(&kart);
        ai.m_track_node = 0;
        ai.checkCrashes(kart.getXYZ());
        EXPECT_EQ(c.seen ? 1 : -1, ai.getCrashes().m_other_kart);
        EXPECT_FALSE(ai.getCrashes().m_road);
    }
}

TEST_F(CrashLookAheadTest, TheRoadEdgeAndTheRoadEndAreCrashes)
{
    const struct
    {
        const char* name;
        Vec3 at;
        float heading, speed;
        bool road;
    } cases[] = {
        {"along the middle", Vec3(0, 0.5f, 5), 0.0f, 20, false},
        {"standing still: no look-ahead", Vec3(3.5f, 0.5f, 5), 1.5708f, 0, false},
        {"towards the side", Vec3(0, 0.5f, 5), 1.5708f, 10, true},
        {"slanted off the road within the window", Vec3(0, 0.5f, 5), 0.3f, 20, true},
        {"towards the end of the road", Vec3(0, 0.5f, 285), 0.0f, 10, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KartWorld world;
        MovingKart kart(0, &m_properties);
        world.add(&kart);
        kart.place(c.at, c.heading, c.speed);
        OpenAI ai(&kart);
        ai.m_track_node = (int)(c.at.getZ() / 10.0f);
        ai.checkCrashes(kart.getXYZ());
        EXPECT_EQ(c.road, ai.getCrashes().m_road);
        EXPECT_EQ(-1, ai.getCrashes().m_other_kart);
    }
    // An unknown node: the look-ahead counts as off the road at once.
    KartWorld world;
    MovingKart kart(0, &m_properties);
    world.add(&kart);
    kart.place(Vec3(0, 0.5f, 5), 0.0f, 10);
    OpenAI ai(&kart);
    ai.m_track_node = QuadGraph::UNKNOWN_SECTOR;
    ai.checkCrashes(kart.getXYZ());
    EXPECT_TRUE(ai.getCrashes().m_road);
}

TEST_F(CrashLookAheadTest, AKartInTheWayIsPassedOnASideChosenByTheirCentreDistances)
{
    // Only a kart is in the way: a driver further from the driveline's centre (on its positive
    // side, +x on this road) than the kart in the way steers along the road with -pi/2 added, one
    // nearer with +pi/2; the side holds for the next frame, then is chosen again.
    const struct
    {
        const char* name;
        float own_x, other_x;
        bool negative;
    } cases[] = {
        {"+x of the kart in the way", 1.0f, 0.0f, true},
        {"-x of the kart in the way", -1.0f, 0.0f, false},
        {"both on the -x side, the driver further out", -3.0f, -1.5f, false},
        {"both on the +x side, the driver further out", 3.0f, 1.5f, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestDoubles::LapRaceWorld world;
        MovingKart kart(0, &m_properties), other(1, &m_properties);
        world.add(&kart);
        world.add(&other);
        kart.place(Vec3(c.own_x, 0.5f, 15), 0.0f, 20);
        other.place(Vec3(c.other_x, 0.5f, 20), 0.0f, 10);
        world.kartInfo(0).m_track_sector.update(kart.getXYZ());
        world.kartInfo(1).m_track_sector.update(other.getXYZ());
        ASSERT_EQ(c.own_x > c.other_x,
                  world.getDistanceToCenterForKart(0) > world.getDistanceToCenterForKart(1));
        OpenAI ai(&kart);
        ai.m_track_node = 1;
        for (int frame = 0; frame < 3; frame++)
        {
            // The kart in the way moves across between the frames: the second frame holds the
            // side chosen in the first, the third chooses anew.
            if (frame == 1)
            {
                other.place(Vec3(c.own_x + (c.negative ? 0.5f : -0.5f), 0.5f, 20), 0.0f, 10);
                world.kartInfo(1).m_track_sector.update(other.getXYZ());
            }
            ai.m_crashes.m_road = false;
            ai.m_crashes.m_other_kart = 1;
            const float before = kart.getControls().m_steer;
            ai.handleSteering(1.0f / 60.0f);
            const float change = kart.getControls().m_steer - before;
            const bool negative = frame < 2 ? c.negative : !c.negative;
            EXPECT_EQ(negative, change < 0.0f) << "frame " << frame << ": steering change " << change;
            EXPECT_NE(0.0f, change) << "frame " << frame;
        }
    }
}
