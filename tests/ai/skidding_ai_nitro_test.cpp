// When the default computer driver burns nitro: recovering from a stop, running last, overtaking a
// kart just ahead, escaping a faster kart just behind (only when it uses all its nitro), and never
// near its top speed, in the air, braking, without nitro or with a nitro usage of "none". And when
// it brakes: in bends too fast for it while steering hard, when lost at speed, and in follow the
// leader when ahead of the leader.
#include "karts/controllers/skidding_ai.hpp"

#include "config/qvr_config.hpp"
#include "graphics/material_manager.hpp"
#include "karts/controllers/ai_properties.hpp"
#include "karts/kart_properties.hpp"
#include "karts/kart_properties_manager.hpp"
#include "race/race_manager.hpp"
#include "support/game_dirs.hpp"
#include "support/test_env.hpp"
#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

namespace
{
/** A kart without physics whose speed, cap, ground contact, nitro and position a test sets. */
class NitroKart : public TestDoubles::StillKart
{
public:
    NitroKart(unsigned int id, const KartProperties* properties) : StillKart(id, properties) {}
    float getSpeed() const override { return speed; }
    float getCurrentMaxSpeed() const override { return max_speed; }
    bool isOnGround() const override { return on_ground; }
    float getEnergy() const override { return energy; }
    int getPosition() const override { return position; }
    int getInitialPosition() const override { return initial_position; }
    // These defaults hold wherever a test sets nothing: 20 m/s under a cap of 30, on the ground
    // with 5 units of nitro, in second place. Changing one shifts the starting point of tests that
    // rely on it, such as the last-lap test, which sets none of them.
    float speed = 20.0f;
    // No test here overrides the cap, so the nitro case at 29 m/s runs just below it while those
    // at 20 m/s have room to accelerate.
    float max_speed = 30.0f;
    bool on_ground = true;
    float energy = 5.0f;
    int position = 2;
    int initial_position = 2;
};

/** The driver with its neighbours settable and its nitro decision callable. */
class OpenAI : public SkiddingAI
{
public:
    using SkiddingAI::handleBraking;
    using SkiddingAI::handleNitroAndZipper;
    using SkiddingAI::m_current_curve_radius;
    using SkiddingAI::m_current_track_direction;
    using SkiddingAI::m_distance_ahead;
    using SkiddingAI::m_distance_behind;
    using SkiddingAI::m_kart_ahead;
    using SkiddingAI::m_kart_behind;
    using SkiddingAI::SkiddingAI;
};

/** A world that only knows how many karts race. */
class CountWorld : public TestDoubles::TrackPhysicsWorld
{
public:
    CountWorld() : TrackPhysicsWorld(nullptr) { setPhase(PHASE_RACE); }
    // The karts are local objects of the test, declared after the world and so destroyed before
    // it. Emptying the list here leaves the base destructor, which runs next, without dangling
    // pointers to them.
    ~CountWorld() override { m_karts.clear(); }
    // Stores the bare pointer, so the caller keeps ownership. A kart's index is the order in which
    // it was added, and the tests add karts in the order of their ids.
    void add(AbstractKart* kart) { m_karts.push_back(kart); }
};

// One row of the decision table: the difficulty, the state of the kart and its two neighbours, and
// the nitro decision expected from them.
struct NitroCase
{
    // Also becomes the suffix of the generated test name, so it must be unique and hold only
    // characters that googletest accepts there.
    const char* name;
    RaceManager::Difficulty difficulty;
    // Energy can decide alone: in last place at 20 m/s on medium, 5 units lead to a burn and 2
    // units do not.
    float speed, energy;
    bool on_ground, brake;
    // The place among the four karts the test puts in the world, so 4 is last and 2 is in the
    // middle.
    int position;
    float ahead_distance, ahead_speed;   // no kart ahead when the distance is negative
    float behind_distance, behind_speed; // no kart behind when the distance is negative
    bool nitro;
};

/** Names the case in test output instead of dumping its bytes. */
void PrintTo(const NitroCase& c, std::ostream* os)
{
    *os << c.name;
}

// Serves both the table of cases and plain TEST_F tests. The latter have no parameter, so they
// must not call GetParam().
class NitroTest : public ::testing::TestWithParam<NitroCase>
{
protected:
    // The directories are set up in the constructor, so they exist before SetUp() starts the file
    // manager and last until after TearDown() has stopped it.
    NitroTest() : m_dirs(std::filesystem::path(TestEnv::repositoryDataDir()).parent_path().string()) {}
    void SetUp() override
    {
        TestEnv::startFileManager();
        qvr_config = new QVRConfig();
        // Loading has to follow the start of the file manager and come before the default kart
        // properties are taken from the configuration below.
        qvr_config->load(TestEnv::repositoryDataDir() + "/qvr_config.xml");
        race_manager = new RaceManager();
        m_properties.copyFrom(qvr_config->getDefaultKartProperties());
    }
    // Undoes SetUp() in reverse order. The globals are reset to null so that a later test in the
    // same process can't reach a deleted object.
    void TearDown() override
    {
        delete race_manager;
        race_manager = nullptr;
        delete qvr_config;
        qvr_config = nullptr;
        TestEnv::stopFileManager();
    }
    TestEnv::GameDirs m_dirs;
    KartProperties m_properties;
};
} // namespace

TEST_P(NitroTest, BurnsNitroByTheRules)
{
    const NitroCase& c = GetParam();
    race_manager->setDifficulty(c.difficulty);
    CountWorld world;
    // The kart called last is never adjusted or used as a neighbour. It brings the field to four,
    // so that position 4 means last place.
    NitroKart kart(0, &m_properties), ahead(1, &m_properties), behind(2, &m_properties),
        last(3, &m_properties);
    for (AbstractKart* k :
         {(AbstractKart*)&kart, (AbstractKart*)&ahead, (AbstractKart*)&behind, (AbstractKart*)&last})
        world.add(k);
    kart.speed = c.speed;
    kart.energy = c.energy;
    kart.on_ground = c.on_ground;
    kart.position = c.position;
    // The brake is an input here: the nitro decision reads it from the controls, so it must be set
    // before the call.
    kart.getControls().m_brake = c.brake;
    ahead.speed = c.ahead_speed;
    behind.speed = c.behind_speed;
    OpenAI ai(&kart);
    // The neighbours are written after construction, straight into the driver. A distance of -1
    // gives a null kart and a distance of 10000000, while 8 gives the kart itself at 8 m.
    ai.m_kart_ahead = c.ahead_distance >= 0.0f ? &ahead : nullptr;
    ai.m_distance_ahead = c.ahead_distance >= 0.0f ? c.ahead_distance : 10000000.0f;
    ai.m_kart_behind = c.behind_distance >= 0.0f ? &behind : nullptr;
    ai.m_distance_behind = c.behind_distance >= 0.0f ? c.behind_distance : 10000000.0f;
    // Starts from the opposite of the expected answer, so a call that leaves the control untouched
    // fails. A case expecting true begins with false, and one expecting false must actively switch
    // nitro off.
    kart.getControls().m_nitro = !c.nitro;
    ai.handleNitroAndZipper();
    EXPECT_EQ(c.nitro, kart.getControls().m_nitro);
}

// Difficulties: easy uses no nitro, medium "some", best "all" (the shipped constants).
INSTANTIATE_TEST_SUITE_P(
    Rules, NitroTest,
    ::testing::Values(
        NitroCase{"FromAStop", RaceManager::DIFFICULTY_MEDIUM, 3, 5, true, false, 2, -1, 0, -1, 0, true},
        NitroCase{"NeverWithUsageNone", RaceManager::DIFFICULTY_EASY, 3, 5, true, false, 2, -1, 0, -1, 0,
                  false},
        NitroCase{"NeverWithoutNitro", RaceManager::DIFFICULTY_BEST, 3, 0, true, false, 2, -1, 0, -1, 0,
                  false},
        NitroCase{"NeverInTheAir", RaceManager::DIFFICULTY_BEST, 3, 5, false, false, 2, -1, 0, -1, 0, false},
        NitroCase{"NeverWhileBraking", RaceManager::DIFFICULTY_BEST, 3, 5, true, true, 2, -1, 0, -1, 0,
                  false},
        NitroCase{"NeverNearTopSpeed", RaceManager::DIFFICULTY_BEST, 29, 5, true, false, 4, 5, 29, -1, 0,
                  false},
        NitroCase{"RunningLast", RaceManager::DIFFICULTY_MEDIUM, 20, 5, true, false, 4, -1, 0, -1, 0, true},
        NitroCase{"RunningLastWithLittleNitro", RaceManager::DIFFICULTY_MEDIUM, 20, 2, true, false, 4, -1, 0,
                  -1, 0, false},
        NitroCase{"OvertakingAKartJustAhead", RaceManager::DIFFICULTY_MEDIUM, 20, 5, true, false, 2, 8, 16,
                  -1, 0, true},
        NitroCase{"NotForAMuchSlowerKartAhead", RaceManager::DIFFICULTY_MEDIUM, 20, 5, true, false, 2, 8, 14,
                  -1, 0, false},
        NitroCase{"NotForAKartFarAhead", RaceManager::DIFFICULTY_MEDIUM, 20, 5, true, false, 2, 12, 20, -1, 0,
                  false},
        NitroCase{"AwayFromAFasterKartBehindWhenUsingAll", RaceManager::DIFFICULTY_BEST, 20, 5, true, false,
                  2, -1, 0, 8, 22, true},
        NitroCase{"NotAwayFromAFasterKartBehindWithSome", RaceManager::DIFFICULTY_MEDIUM, 20, 5, true, false,
                  2, -1, 0, 8, 22, false},
        NitroCase{"NotAwayFromASlowerKartBehind", RaceManager::DIFFICULTY_BEST, 20, 5, true, false, 2, -1, 0,
                  8, 18, false}),
    [](const testing::TestParamInfo<NitroCase>& info) { return std::string(info.param.name); });

TEST_F(NitroTest, TheBestDriversBurnWhatIsLeftBeforeTheLineInTheLastLap)
{
    // 5 units of nitro last 7.5 s: burnt once the estimated finish is that close, in the last lap.
    race_manager->setNumLaps(3);
    // Laps count from 0, so with three laps set, lap 2 is the last one. The first two rows
    // straddle the 7.5 s limit with 7 and 8 s left, and the third is close enough in time but a
    // lap too early.
    const struct
    {
        RaceManager::Difficulty difficulty;
        int lap;
        float left;
        bool nitro;
    } rows[] = {
        {RaceManager::DIFFICULTY_BEST, 2, 7.0f, true},
        {RaceManager::DIFFICULTY_BEST, 2, 8.0f, false},
        {RaceManager::DIFFICULTY_BEST, 1, 1.0f, false},
        {RaceManager::DIFFICULTY_MEDIUM, 2, 1.0f, false}, // "some" keeps its nitro
    };
    for (const auto& r : rows)
    {
        // Names the failing row by lap and time left, for example "2 7.000000".
        SCOPED_TRACE(std::to_string(r.lap) + " " + std::to_string(r.left));
        race_manager->setDifficulty(r.difficulty);
        TestDoubles::LapRaceWorld world;
        NitroKart kart(0, &m_properties), other(1, &m_properties), third(2, &m_properties);
        // The driver's kart goes in first, which makes it index 0, the entry kartInfo(0) changes
        // below. With three karts its default second place is not last, so that reason to burn
        // stays out of the way.
        for (NitroKart* k : {&kart, &other, &third})
            world.add(k);
        world.setTime(100.0f);
        world.kartInfo(0).m_race_lap = r.lap;
        // The estimate is a point on the race clock, not a duration. With the clock at 100, 7 s
        // left is stored as 107, and the driver has to subtract the current time again.
        world.kartInfo(0).m_estimated_finish = 100.0f + r.left;
        OpenAI ai(&kart);
        kart.getControls().m_nitro = !r.nitro;
        ai.handleNitroAndZipper();
        EXPECT_EQ(r.nitro, kart.getControls().m_nitro);
    }
}

namespace
{
/** The braking decision of a driver of the shipped kart "pim" (its wheel base from its model): its
 *  turn radius is 8 m at 25 m/s. */
class BrakingTest : public NitroTest
{
protected:
    // The base set-up comes first because the managers created here need the file manager and the
    // configuration. The properties it filled in are then replaced by those of the loaded kart.
    void SetUp() override
    {
        NitroTest::SetUp();
        material_manager = new MaterialManager();
        kart_properties_manager = new KartPropertiesManager();
        kart_properties_manager->unloadAllKarts();
        KartPropertiesManager::addKartSearchDir(TestEnv::repositoryDataDir() + "/karts/");
        kart_properties_manager->loadAllKarts(false);
        const KartProperties* pim = kart_properties_manager->getKart("pim");
        // A failed assertion ends SetUp() and skips the test body, so a missing kart is reported
        // before the null pointer is used. TearDown() still runs, and both managers it deletes
        // exist by then.
        ASSERT_NE(nullptr, pim);
        m_properties.copyFrom(pim);
        // The turn radius depends on the wheel base, so without a real one the speeds in the bend
        // rows would mean nothing.
        ASSERT_GT(m_properties.getWheelBase(), 0.0f);
    }
    // The karts go before the material manager that was created ahead of them, and the base class
    // stops the file manager last.
    void TearDown() override
    {
        kart_properties_manager->unloadAllKarts();
        delete kart_properties_manager;
        kart_properties_manager = nullptr;
        delete material_manager;
        material_manager = nullptr;
        NitroTest::TearDown();
    }
};
} // namespace

TEST_F(BrakingTest, BrakesInBendsTooFastWhileSteeringHardWhenLostAndAheadOfTheLeader)
{
    using G = GraphNode;
    const struct
    {
        const char* what;
        // Switches to a different rule, not an extra one. At 38 m/s in an 8 m bend with full
        // steering the driver brakes in a normal race, but not in follow the leader while it is
        // behind the leader.
        bool follow_the_leader;
        G::DirectionType direction;
        // The bend limit is 1.5 x 25 = 37.5 m/s, so 38 is just above it and 36 just below.
        // Steering of 1 or -1 counts as hard and 0.9 does not. The radius is 0 in rows without a
        // bend.
        float radius, speed, steer;
        // Being ahead of the leader means a smaller position, as with 1 against 2. The kart that
        // started first is exempt: the same 1 against 2 brakes with an initial position of 3 but
        // not with 1.
        int position, initial_position, leader_position;
        bool brake;
    } rows[] = {
        {"a straight at top speed", false, G::TURN_STRAIGHT, 0, 40, 1, 2, 2, 1, false},
        {"lost, faster than 5 m/s", false, G::TURN_NONE, 0, 6, 0, 2, 2, 1, true},
        {"lost, slower than 5 m/s", false, G::TURN_NONE, 0, 4, 0, 2, 2, 1, false},
        {"an 8 m bend above 1.5 x 25 m/s, steering hard right", false, G::TURN_RIGHT, 8, 38, 1, 2, 2, 1, true},
        {"an 8 m bend above 1.5 x 25 m/s, steering hard left", false, G::TURN_LEFT, 8, 38, -1, 2, 2, 1, true},
        {"an 8 m bend above 1.5 x 25 m/s, not steering hard", false, G::TURN_RIGHT, 8, 38, 0.9f, 2, 2, 1, false},
        {"an 8 m bend below 1.5 x 25 m/s", false, G::TURN_LEFT, 8, 36, -1, 2, 2, 1, false},
        {"follow the leader, ahead of the leader", true, G::TURN_STRAIGHT, 0, 20, 0, 1, 3, 2, true},
        {"follow the leader, behind the leader", true, G::TURN_STRAIGHT, 0, 20, 0, 3, 2, 2, false},
        {"follow the leader, ahead after starting first", true, G::TURN_STRAIGHT, 0, 20, 0, 1, 1, 2, false},
        {"follow the leader, behind the leader in a fast bend", true, G::TURN_RIGHT, 8, 38, 1, 3, 2, 2, false},
        {"follow the leader, behind the leader and lost", true, G::TURN_NONE, 0, 40, 0, 3, 2, 2, false},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.what);
        // Set for every row, so that the mode of the previous row does not carry over.
        race_manager->setMinorMode(r.follow_the_leader ? RaceManager::MINOR_MODE_FOLLOW_LEADER
                                                       : RaceManager::MINOR_MODE_NORMAL_RACE);
        CountWorld world;
        // The leader takes id 0 and is added first, so the tested kart is number 1 here, unlike in
        // the nitro tests.
        NitroKart leader(0, &m_properties), kart(1, &m_properties);
        world.add(&leader);
        world.add(&kart);
        leader.position = r.leader_position;
        leader.initial_position = 1;
        kart.position = r.position;
        kart.initial_position = r.initial_position;
        kart.speed = r.speed;
        OpenAI ai(&kart);
        // Direction and radius are set by hand after construction, so the braking decision is
        // tested without a track to derive them from.
        ai.m_current_track_direction = r.direction;
        ai.m_current_curve_radius = r.radius;
        kart.getControls().m_steer = r.steer;
        // Starts from the wrong answer, so the call must both set the brake and release it where
        // the row says so.
        kart.getControls().m_brake = !r.brake;
        ai.handleBraking();
        EXPECT_EQ(r.brake, kart.getControls().m_brake);
    }
}
